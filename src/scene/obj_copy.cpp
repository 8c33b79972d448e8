// ObjCopy: one object's state into another.
#include "scene/obj.h"

namespace kx::scene {

void ObjCopy(TObj* src, TObj* dst, bool moveChildren, bool addToParent) {
    if (src == nullptr || dst == nullptr || src == dst) return;
    dst->Position = src->Position;
    dst->Scale = src->Scale;
    dst->RMatrix = src->RMatrix;
    dst->Min = src->Min;
    dst->Max = src->Max;
    dst->Cent = src->Cent;
    dst->BRad = src->BRad;
    // Refused when dst lies in src's subtree: it would become its own ancestor.
    if (moveChildren) dst->takeChildrenOf(*src);
    if (addToParent && src->GetParent() != nullptr) src->GetParent()->AddChild(dst);
    dst->Transparency = src->Transparency;
    dst->Visible = src->Visible;
    dst->FrustumCull = src->FrustumCull;
    dst->ShadowMode = src->ShadowMode;
    dst->CullShadow = src->CullShadow;
    dst->ShadowFlag = src->ShadowFlag;
    dst->GlobalMatrix = src->GlobalMatrix;
    dst->GlobalScale = src->GlobalScale;
    dst->SetMesh(src->GetMesh() != nullptr ? src->GetMesh()->Clone(nullptr) : nullptr);
    dst->EyeDepth = src->EyeDepth;
    // Joints and animations by value (cycle callbacks as they are); a copied joint keeps its
    // connection only to a descendant of the copy.
    dst->skeleton() = src->skeleton();
    for (std::int32_t j = 0; j < dst->skeleton().jointCount(); ++j) {
        TObj* connected = dst->skeleton().Joints[static_cast<std::size_t>(j)].ConnectedObj;
        dst->SetJointConnection(j, dst->IsChild(connected) ? connected : nullptr);
    }
    dst->SetName(src->GetName());
    dst->Tag = src->Tag;
}

}  // namespace kx::scene
