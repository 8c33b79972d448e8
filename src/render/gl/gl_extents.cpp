/*
 * Works out how many values or bytes a GL or GLU call touches through a pointer, so that the size
 * can be compared with the storage behind it before the call. Vector, index, list and
 * control-point sizes follow from the arguments alone. Pixel and texture sizes also query GL
 * through the resolved entry points, so they hold only for the context and pixel-store state
 * current at that moment. Sums and products saturate at kNoExtent instead of wrapping, because a
 * wrapped size could look small enough to fit.
 */
#include "render/gl/gl_extents.h"

#include <GL/glext.h>
#include <GL/glu.h>

#include <algorithm>
#include <limits>

#include "render/gl/gl_entries.h"
#include "render/gl/gl_entry_points.h"

namespace kx::render::gl {
namespace {

// Stands for an extent that is unknown or too large to count. As the largest value of the type it
// compares greater than any real storage size.
constexpr std::int64_t kNoExtent = std::numeric_limits<std::int64_t>::max();

// Saturating arithmetic on non-negative extents.
std::int64_t mul(std::int64_t a, std::int64_t b) {
    std::int64_t r = 0;
    // The operands must not be negative: a negative product that overflowed would also become the
    // largest positive value.
    return __builtin_mul_overflow(a, b, &r) ? kNoExtent : r;
}
std::int64_t add(std::int64_t a, std::int64_t b) {
    std::int64_t r = 0;
    return __builtin_add_overflow(a, b, &r) ? kNoExtent : r;
}

std::int64_t vectorValues(GLenum pname, std::initializer_list<GLenum> fours, std::initializer_list<GLenum> threes = {}) {
    // A name in neither list counts as one value, so a new vector parameter must be added to its
    // caller's list or it will be measured too short.
    if (std::find(fours.begin(), fours.end(), pname) != fours.end()) return 4;
    if (std::find(threes.begin(), threes.end(), pname) != threes.end()) return 3;
    return 1;
}

GLint integerState(GLenum pname) {
    const auto getIntegerv = entryPoint<Fn_glGetIntegerv>(Entry::glGetIntegerv);
    GLint value = 0;
    // Without the entry point the result is 0, as it is when GL rejects the name and leaves value
    // untouched. Callers turn that 0 into a usable default.
    if (getIntegerv != nullptr) getIntegerv(pname, &value);
    return value;
}

// Components of a pixel of that format; 0 when unknown.
std::int64_t components(GLenum format) {
    switch (format) {
        case GL_COLOR_INDEX:
        case GL_STENCIL_INDEX:
        case GL_DEPTH_COMPONENT:
        case GL_RED:
        case GL_GREEN:
        case GL_BLUE:
        case GL_ALPHA:
        case GL_LUMINANCE:
        case GL_RED_INTEGER:
        case GL_GREEN_INTEGER:
        case GL_BLUE_INTEGER:
        case GL_ALPHA_INTEGER:
            return 1;
        case GL_LUMINANCE_ALPHA:
        case GL_RG:
        case GL_RG_INTEGER:
        case GL_DEPTH_STENCIL:
            return 2;
        case GL_RGB:
        case GL_BGR:
        case GL_RGB_INTEGER:
        case GL_BGR_INTEGER:
            return 3;
        case GL_RGBA:
        case GL_BGRA:
        case GL_RGBA_INTEGER:
        case GL_BGRA_INTEGER:
        case GL_ABGR_EXT:
            return 4;
        default:
            return 0;
    }
}

// Bytes of one component of an unpacked type, or of one whole pixel of a packed one; 0 when
// unknown.
std::int64_t typeBytes(GLenum type, bool& packed) {
    packed = false;
    switch (type) {
        case GL_UNSIGNED_BYTE:
        case GL_BYTE:
            return 1;
        case GL_UNSIGNED_SHORT:
        case GL_SHORT:
        case GL_HALF_FLOAT:
            return 2;
        case GL_UNSIGNED_INT:
        case GL_INT:
        case GL_FLOAT:
            return 4;
        default:
            break;
    }
    // What is left is either packed or unknown. For an unknown type the flag means nothing, and
    // pixelBytes returns on the 0 before using it.
    packed = true;
    switch (type) {
        case GL_UNSIGNED_BYTE_3_3_2:
        case GL_UNSIGNED_BYTE_2_3_3_REV:
            return 1;
        case GL_UNSIGNED_SHORT_5_6_5:
        case GL_UNSIGNED_SHORT_5_6_5_REV:
        case GL_UNSIGNED_SHORT_4_4_4_4:
        case GL_UNSIGNED_SHORT_4_4_4_4_REV:
        case GL_UNSIGNED_SHORT_5_5_5_1:
        case GL_UNSIGNED_SHORT_1_5_5_5_REV:
            return 2;
        case GL_UNSIGNED_INT_8_8_8_8:
        case GL_UNSIGNED_INT_8_8_8_8_REV:
        case GL_UNSIGNED_INT_10_10_10_2:
        case GL_UNSIGNED_INT_2_10_10_10_REV:
        case GL_UNSIGNED_INT_24_8:
        case GL_UNSIGNED_INT_10F_11F_11F_REV:
        case GL_UNSIGNED_INT_5_9_9_9_REV:
            return 4;
        case GL_FLOAT_32_UNSIGNED_INT_24_8_REV:
            return 8;
        default:
            return 0;
    }
}

// The state names for one transfer direction, so that pixelBytes can serve both reads and writes
// with the same formula.
struct PixelStore {
    GLenum rowLength, skipPixels, skipRows, alignment, imageHeight, skipImages;
};
constexpr PixelStore kUnpack{GL_UNPACK_ROW_LENGTH, GL_UNPACK_SKIP_PIXELS, GL_UNPACK_SKIP_ROWS,
                             GL_UNPACK_ALIGNMENT,  GL_UNPACK_IMAGE_HEIGHT, GL_UNPACK_SKIP_IMAGES};
constexpr PixelStore kPack{GL_PACK_ROW_LENGTH, GL_PACK_SKIP_PIXELS, GL_PACK_SKIP_ROWS,
                           GL_PACK_ALIGNMENT,  GL_PACK_IMAGE_HEIGHT, GL_PACK_SKIP_IMAGES};

// The pixel-store formula: rows of the row length padded to the alignment, images of the image
// height; the extent ends after the last pixel of the last row of the last image.
std::int64_t pixelBytes(const PixelStore& store, int dimensions, GLsizei width, GLsizei height, GLsizei depth,
                        GLenum format, GLenum type) {
    // Tested before format and type, so an empty rectangle is 0 even when those are unknown. It
    // also keeps height - 1 and depth - 1 below from going negative.
    if (width <= 0 || height <= 0 || depth <= 0) return 0;
    const std::int64_t n = components(format);
    bool packed = false;
    // Bitmap pixels are bits, not bytes; the 1 only gets them past the zero test, and their row
    // sizes are computed separately.
    const std::int64_t size = type == GL_BITMAP ? 1 : typeBytes(type, packed);
    if (n == 0 || size == 0) return kNoExtent;
    const GLint rowLength = integerState(store.rowLength);
    // A row length of 0 means that rows are as wide as the rectangle itself.
    const std::int64_t pixels = rowLength > 0 ? rowLength : width;
    // At least 1, because the alignment is a divisor below and a failed query gives 0.
    const std::int64_t alignment = std::max(integerState(store.alignment), 1);
    const std::int64_t skipPixels = std::max(integerState(store.skipPixels), 0);
    const std::int64_t skipRows = std::max(integerState(store.skipRows), 0);
    std::int64_t rowBytes = 0;
    std::int64_t lastRowBytes = 0;
    if (type == GL_BITMAP) {
        // Rounds the bits of a row up to whole alignment units. Ten one-component pixels at
        // alignment 4 give (10 + 31) / 32 = 1 unit, so 4 bytes, while the last row needs only (10
        // + 7) / 8 = 2.
        rowBytes = mul(alignment, (mul(n, pixels) + 8 * alignment - 1) / (8 * alignment));
        lastRowBytes = (add(skipPixels, width) + 7) / 8;
    } else {
        // A packed type already holds the whole pixel: GL_RGB as 5_6_5 is 2 bytes, not 3 * 2.
        const std::int64_t group = packed ? size : mul(n, size);
        const std::int64_t bytes = mul(group, pixels);
        // The test uses the component size, not the pixel size. Five GL_RGB pixels of unsigned
        // bytes take 15 bytes, padded to 16 at alignment 4. A component at least as large as the
        // alignment needs no padding.
        rowBytes = size >= alignment ? bytes : mul(alignment, (add(bytes, alignment - 1)) / alignment);
        lastRowBytes = mul(add(skipPixels, width), group);
    }
    // The last row is counted without its padding, since GL does not touch it. Two rows of the
    // 15-byte example need 16 + 15 = 31 bytes, not 32, so a tightly sized variable still passes.
    std::int64_t extent = add(mul(add(skipRows, height - 1), rowBytes), lastRowBytes);
    if (dimensions == 3) {
        const GLint imageHeight = integerState(store.imageHeight);
        const std::int64_t imageBytes = mul(imageHeight > 0 ? imageHeight : height, rowBytes);
        const std::int64_t skipImages = std::max(integerState(store.skipImages), 0);
        // Only the images before the last one count in full. With 16-byte rows, two rows per image
        // and three images, 31 grows by 2 * 32 to 95.
        extent = add(extent, mul(add(skipImages, depth - 1), imageBytes));
    }
    return extent >= kNoExtent / 2 ? kNoExtent : extent;
}

GLint levelParameter(GLenum target, GLint level, GLenum pname, bool& known) {
    const auto get = entryPoint<Fn_glGetTexLevelParameteriv>(Entry::glGetTexLevelParameteriv);
    // Says only that the query could be made. If GL rejects the target or level, known is still
    // true and the value stays 0.
    known = get != nullptr;
    GLint value = 0;
    if (known) get(target, level, pname, &value);
    return value;
}

// Components of an evaluator or trim-curve type; 0 when unknown.
std::int64_t mapComponents(GLenum target) {
    switch (target) {
        case GL_MAP1_INDEX:
        case GL_MAP2_INDEX:
        case GL_MAP1_TEXTURE_COORD_1:
        case GL_MAP2_TEXTURE_COORD_1:
            return 1;
        case GL_MAP1_TEXTURE_COORD_2:
        case GL_MAP2_TEXTURE_COORD_2:
        case GLU_MAP1_TRIM_2:
            return 2;
        case GL_MAP1_VERTEX_3:
        case GL_MAP2_VERTEX_3:
        case GL_MAP1_NORMAL:
        case GL_MAP2_NORMAL:
        case GL_MAP1_TEXTURE_COORD_3:
        case GL_MAP2_TEXTURE_COORD_3:
        case GLU_MAP1_TRIM_3:
            return 3;
        case GL_MAP1_VERTEX_4:
        case GL_MAP2_VERTEX_4:
        case GL_MAP1_COLOR_4:
        case GL_MAP2_COLOR_4:
        case GL_MAP1_TEXTURE_COORD_4:
        case GL_MAP2_TEXTURE_COORD_4:
            return 4;
        default:
            return 0;
    }
}

// The last point's first value lies `offset` values in; then come its components.
std::int64_t pointValues(GLenum type, std::int64_t offset) {
    const std::int64_t k = mapComponents(type);
    // Zero for an unknown type keeps a stray offset from being reported as an extent.
    return k == 0 || offset < 0 ? 0 : add(offset, k);
}

}  // namespace

std::int64_t fogValues(GLenum pname) {
    return vectorValues(pname, {GL_FOG_COLOR});
}
std::int64_t lightValues(GLenum pname) {
    return vectorValues(pname, {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_POSITION}, {GL_SPOT_DIRECTION});
}
std::int64_t lightModelValues(GLenum pname) {
    return vectorValues(pname, {GL_LIGHT_MODEL_AMBIENT});
}
std::int64_t materialValues(GLenum pname) {
    return vectorValues(pname, {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_EMISSION, GL_AMBIENT_AND_DIFFUSE},
                        {GL_COLOR_INDEXES});
}
std::int64_t texEnvValues(GLenum pname) {
    return vectorValues(pname, {GL_TEXTURE_ENV_COLOR});
}
std::int64_t texGenValues(GLenum pname) {
    return vectorValues(pname, {GL_OBJECT_PLANE, GL_EYE_PLANE});
}
std::int64_t texParameterValues(GLenum pname) {
    return vectorValues(pname, {GL_TEXTURE_BORDER_COLOR, GL_TEXTURE_SWIZZLE_RGBA});
}
std::int64_t pointParameterValues(GLenum pname) {
    return vectorValues(pname, {}, {GL_POINT_DISTANCE_ATTENUATION});
}

std::int64_t unpackBytes(int dimensions, GLsizei width, GLsizei height, GLsizei depth, GLenum format, GLenum type) {
    return pixelBytes(kUnpack, dimensions, width, height, depth, format, type);
}

std::int64_t packBytes(int dimensions, GLsizei width, GLsizei height, GLsizei depth, GLenum format, GLenum type) {
    return pixelBytes(kPack, dimensions, width, height, depth, format, type);
}

std::int64_t texImageBytes(GLenum target, GLint level, GLenum format, GLenum type) {
    bool known = false;
    // The three calls test the same entry point, so known means the same after each and one check
    // after them is enough.
    const GLint width = levelParameter(target, level, GL_TEXTURE_WIDTH, known);
    const GLint height = levelParameter(target, level, GL_TEXTURE_HEIGHT, known);
    const GLint depth = levelParameter(target, level, GL_TEXTURE_DEPTH, known);
    if (!known) return kNoExtent;
    const bool volume = target == GL_TEXTURE_3D || target == GL_TEXTURE_2D_ARRAY || target == GL_TEXTURE_CUBE_MAP_ARRAY;
    // Height and depth count as at least 1, so a 0 for either does not empty the rectangle; a
    // width of 0 still gives 0. The size uses the pack modes because GL writes to the caller's
    // memory here.
    return packBytes(volume ? 3 : 2, width, std::max(height, 1), std::max(depth, 1), format, type);
}

std::int64_t compressedTexImageBytes(GLenum target, GLint level) {
    bool known = false;
    const GLint bytes = levelParameter(target, level, GL_TEXTURE_COMPRESSED_IMAGE_SIZE, known);
    return known ? std::max(bytes, 0) : kNoExtent;
}

std::int64_t indexBytes(GLsizei count, GLenum type) {
    // Other types get size 0 and so an extent of 0, which leaves GL to reject the type. Six
    // unsigned shorts give 12 bytes.
    const std::int64_t size = type == GL_UNSIGNED_BYTE ? 1 : type == GL_UNSIGNED_SHORT ? 2 : type == GL_UNSIGNED_INT ? 4 : 0;
    return mul(std::max<std::int64_t>(count, 0), size);
}

std::int64_t listNameBytes(GLsizei n, GLenum type) {
    std::int64_t size = 0;
    switch (type) {
        case GL_BYTE:
        case GL_UNSIGNED_BYTE:
            size = 1;
            break;
        case GL_SHORT:
        case GL_UNSIGNED_SHORT:
        case GL_2_BYTES:
            size = 2;
            break;
        case GL_3_BYTES:
            size = 3;
            break;
        case GL_INT:
        case GL_UNSIGNED_INT:
        case GL_FLOAT:
        case GL_4_BYTES:
            size = 4;
            break;
        default:
            break;
    }
    return mul(std::max<std::int64_t>(n, 0), size);
}

std::int64_t map1Values(GLenum target, GLint stride, GLint order) {
    // GL raises an error for these values and reads no points. The test also keeps both factors
    // below non-negative, as mul requires.
    if (order < 1 || stride < mapComponents(target)) return 0;
    // For GL_MAP1_VERTEX_3 with stride 5 and order 4, the last point starts at 3 * 5 = 15 and the
    // extent is 18 values.
    return pointValues(target, mul(order - 1, stride));
}

std::int64_t map2Values(GLenum target, GLint ustride, GLint uorder, GLint vstride, GLint vorder) {
    const std::int64_t k = mapComponents(target);
    if (uorder < 1 || vorder < 1 || ustride < k || vstride < k) return 0;
    // The farthest point has the last index in both directions. A 4 by 4 grid of GL_MAP2_VERTEX_3
    // with strides 3 and 12 gives 9 + 36 + 3 = 48.
    return pointValues(target, add(mul(uorder - 1, ustride), mul(vorder - 1, vstride)));
}

std::int64_t nurbsCurveValues(GLint knotCount, GLint stride, GLint order, GLenum type) {
    // A NURBS curve has as many control points as knots minus its order: 8 knots of order 4 give 4
    // points, and with stride 3 and three components 3 * 3 + 3 = 12 values. The subtraction is
    // done in 64 bits so extreme arguments cannot overflow, and at least one point is counted.
    const std::int64_t points = std::max<std::int64_t>(std::int64_t{knotCount} - order, 1);
    return pointValues(type, mul(points - 1, std::max(stride, 0)));
}

std::int64_t nurbsSurfaceValues(GLint sKnotCount, GLint tKnotCount, GLint sStride, GLint tStride, GLint sOrder,
                                GLint tOrder, GLenum type) {
    const std::int64_t sPoints = std::max<std::int64_t>(std::int64_t{sKnotCount} - sOrder, 1);
    const std::int64_t tPoints = std::max<std::int64_t>(std::int64_t{tKnotCount} - tOrder, 1);
    // Each direction has its own knots, order and stride, and the two offsets add up to the far
    // corner point. Negative strides count as 0 to keep mul's operands valid.
    return pointValues(type, add(mul(sPoints - 1, std::max(sStride, 0)), mul(tPoints - 1, std::max(tStride, 0))));
}

std::int64_t pwlCurveValues(GLint count, GLint stride, GLenum type) {
    // Five GLU_MAP1_TRIM_2 points with stride 2 give 4 * 2 + 2 = 10 values. A count below 1 is
    // still measured as one point.
    return pointValues(type, mul(std::max(count, 1) - 1, std::max(stride, 0)));
}

}  // namespace kx::render::gl
