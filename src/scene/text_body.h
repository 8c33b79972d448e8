// TGLText: a body whose geometry is a line of text in an outline font, as solid extruded letters
// or as letter outlines (text_geometry.h builds the polygons). Its parameters are plain fields;
// the constructors and SetDimensions generate, writing a field alone does not.
#pragma once

#include "scene/body.h"
#include "scene/text_geometry.h"

#include <cstdint>
#include <string>

namespace kx::scene {

class TGLText : public TBody {
  public:
    // The standard text: "Quilm" in Arial, 0.3 deep.
    TGLText();
    TGLText(const std::string& font, float deviation, float extrusion, float escapement, float baseline, float weight,
            std::int32_t italic, std::int32_t underline, std::int32_t strikeout, const std::string& text, bool lines);

    void SetDimensions(const std::string& font, float deviation, float extrusion, float escapement, float baseline,
                       float weight, std::int32_t italic, std::int32_t underline, std::int32_t strikeout,
                       const std::string& text, bool lines);
    // Throws std::runtime_error when no font file can be opened for Font.
    void MakeGLTextBody();

    std::string Font = "Arial";
    float Deviation = 0.05f;
    float Extrusion = 0.3f;
    float Escapement = 0;
    float Baseline = 0;
    float Weight = 0;
    std::int32_t Italic = 0;
    std::int32_t Underline = 0;
    std::int32_t Strikeout = 0;
    std::string Text = "Quilm";
    bool Lines = false;

  private:
    TextParameters parameters() const;
};

}  // namespace kx::scene
