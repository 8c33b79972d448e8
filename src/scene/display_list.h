// TDisplayList: a scene object whose geometry is recorded once into an OpenGL display list and
// replayed every frame. Subclasses (the procedural bodies) put their drawing into DrawList;
// Compile records it and DrawObj replays it. An object can also adopt a list made elsewhere
// (SetDisplayList) without taking it over: it then never deletes that list.
//
// A new OpenGL context starts without lists. rebuildGLObjects (called after every context
// creation) gives every object that owns its list a fresh name in the new context, moves objects
// that had adopted such a list to its new name, and compiles the owners again; adopting objects
// are not compiled, so they cannot wipe a list they share.
//
// Picking never replays the list (see TObj::DrawForSelection): an object whose list Compile
// recorded draws DrawList directly; a list recorded elsewhere (adopted, or written by a script
// into a list that Compile never filled) is unknown, and the object is picked by a stand-in in
// immediate mode: its mesh, else its bounding box, else its bounding sphere's box.
#pragma once

#include <cstdint>

#include "scene/obj.h"

namespace kx::scene {

class TDisplayList : public TObj {
  public:
    // Generates a list (name 0 when there is no context yet; one is made when first compiled).
    TDisplayList();
    ~TDisplayList() override;

    std::uint32_t GetDisplayList() const { return listId_; }
    bool OwnsList() const { return ownsList_; }
    // Deletes the list it owns, then replays `list` without owning it.
    void SetDisplayList(std::uint32_t list);

    // The object's OpenGL drawing commands; nothing here.
    virtual void DrawList() {}
    // Records DrawList into the list, after clearing the applied-state cache so that every state
    // change DrawList makes is really issued and recorded.
    void Compile();

    void DrawObj() override;
    void DrawForSelection() override;
    void RebuildGLObjects() override;

  private:
    friend void rebuildGLObjects();

    void drawSelectionStandIn() const;

    bool ownsList_ = true;
    // Whether the list holds what DrawList draws (Compile recorded it).
    bool recordedDrawList_ = false;
    std::uint32_t listId_ = 0;
};

// After a new OpenGL context: every registered object's RebuildGLObjects, display lists renamed
// as described above.
void rebuildGLObjects();

}  // namespace kx::scene
