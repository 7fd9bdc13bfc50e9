// The presented skater's cast shadow: the shadow camera looks at the hips from the sun's side and
// frames the skater's box; each mesh goes into the skater-shadow layer (the board's last), which
// the renderer draws into the shadow map that the world's receivers project.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "code/pres/PresentationImpl.h"
#include "code/pres/SkaterPackets.h"
#include "code/pres/SkaterPresEntity.h"
#include "didarez/WorldRender.h"
#include "platform/mtx/MTX.h"
#include "renderengine_base/Resources.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "vykrecipes/CharacterEntity.h"
#include "vykrender/GraphicsMan.h"
#include "vykrender/RenderUtil.h"

namespace Vyk {

namespace {

constexpr float kShadowMargin = 0.3f;
// The shadow image lands in the 128 x 128 top-left corner of the 640 x 480 target.
constexpr float kMapScaleX = 128.0f / 640.0f, kMapScaleY = 128.0f / 480.0f, kMapOffsetX = -0.8f, kMapOffsetY = 0.73f;

bool IsBoardPart(const didarez::tInstance* instance) {
    const char* name = instance ? instance->m_Name.Get() : nullptr;
    return name && std::strstr(name, "skateboard_board") != nullptr;
}

}  // namespace

Presentation::Implementation::ShadowBox Presentation::Implementation::ShadowBoxOf(const float view[4][4], const float boxMin[3],
                                                                                  const float boxMax[3]) {
    ShadowBox b{0, 0, 0, 0, 0, 0};
    for (int corner = 0; corner < 8; ++corner) {
        const float p[3] = {corner & 1 ? boxMax[0] : boxMin[0], corner & 2 ? boxMax[1] : boxMin[1], corner & 4 ? boxMax[2] : boxMin[2]};
        float v[3];
        for (int c = 0; c < 3; ++c) v[c] = p[0] * view[0][c] + p[1] * view[1][c] + p[2] * view[2][c] + view[3][c];
        if (corner == 0) {
            b = {v[0], v[0], v[1], v[1], -v[2], -v[2]};
            continue;
        }
        b.left = std::min(b.left, v[0]), b.right = std::max(b.right, v[0]);
        b.bottom = std::min(b.bottom, v[1]), b.top = std::max(b.top, v[1]);
        b.nearZ = std::min(b.nearZ, -v[2]), b.farZ = std::max(b.farZ, -v[2]);
    }
    b.left -= kShadowMargin, b.right += kShadowMargin;
    b.bottom -= kShadowMargin, b.top += kShadowMargin;
    return b;
}

uint8_t Presentation::Implementation::ShadowColorScale(float a, float b, float height, float alpha) {
    const float dark = std::clamp(b + height * (a - b) - (1.0f - alpha), 0.0f, 1.0f);
    return uint8_t(int32_t(255.0f * (1.0f - dark)));
}

void Presentation::Implementation::ShadowViewProjection(const ShadowBox& box, const float view[4][4], float out[3][4]) {
    // y is turned over (the map's first row is the box's top), then its offset mirrored so that
    // the top lands at t = 0 and the bottom at t = 1.
    Mtx light;
    C_MTXLightOrtho(light, -box.top, -box.bottom, box.left, box.right, 0.5f, 0.5f, 0.5f, 0.5f);
    light[1][3] = 1.0f - light[1][3];
    // The view is row-vector (p x V); its column form is the transpose.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += light[r][k] * view[c][k];
            out[r][c] = sum;
        }
}

uint32_t Presentation::Implementation::RenderSkaterShadow() {
    using namespace Render::Deferred;
    Character::CharacterEntity* recipe = DrawableSkater();
    if (!recipe || !Render::GfxMan) return 0;
    const SkaterRestoreable::DataPostBlend& data = mSkaterRestoreable->GetInterpolatedData(0);
    const float alpha = SkaterAlphaNow() / 255.0f;
    if (alpha <= 0.0f) return 0;

    // The shadow camera: one unit from the hips towards the sun, looking at the hips.
    const Attrib::Gen::rendering_lighting& light = Lighting();
    const SkaterRestoreable::Vec3 hips = mSkaterRestoreable->GetHipsPos(0);
    float d[3] = {float(light.SunVector().x) - hips.x, float(light.SunVector().y) - hips.y, float(light.SunVector().z) - hips.z};
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (length > 0.0f) d[0] /= length, d[1] /= length, d[2] /= length;
    else d[0] = 0.0f, d[1] = 1.0f, d[2] = 0.0f;
    Render::ViewCamera& cam = Render::GfxMan->mCameras[Render::CAMERAIDX_SHADOWMAP];
    cam.SetLookAt({hips.x, hips.y, hips.z, 1.0f}, {hips.x + d[0], hips.y + d[1], hips.z + d[2], 1.0f}, {0.0f, 1.0f, 0.0f, 0.0f});
    const ShadowBox box = ShadowBoxOf(cam.mV, data.mBBoxMin, data.mBBoxMax);
    cam.SetOrthoMatrix(box.left, box.right, box.top, box.bottom, box.nearZ, box.farZ);
    Render::Matrix44 projection;
    std::memcpy(projection, cam.mP, sizeof projection);
    for (int c = 0; c < 4; ++c) {
        projection[0][c] = kMapScaleX * projection[0][c] + kMapOffsetX * projection[3][c];
        projection[1][c] = kMapScaleY * projection[1][c] + kMapOffsetY * projection[3][c];
    }
    cam.SetProjectionMatrix(projection);
    cam.mType = Render::CAMERA_TYPE_ORTHO;

    const float height = 1.0f - std::clamp(mAudioRestoreable->GetJumpHeight(), 0.0f, 1.0f);
    const uint8_t body = ShadowColorScale(float(light.BodyShadowGrounded()), float(light.BodyShadowAirborne()), height, alpha);
    const uint8_t board = ShadowColorScale(float(light.BoardShadowGrounded()), float(light.BoardShadowAirborne()), height, alpha);

    didarez::tInstance** instances = recipe->GetTInstances(0);
    const uint32_t parts = recipe->GetNumParts(0);
    uint32_t filed = 0;
    const auto file = [&](uint32_t p, uint8_t scale) {
        const didarez::tRModelData* model = instances[p] ? instances[p]->m_pRModel.get() : nullptr;
        if (!model) return true;
        for (uint32_t m = 0; m < uint32_t(model->m_iNumMeshes); ++m) {
            const didarez::tRMeshData* mesh = model->m_pMeshTable.get()[m].m_pMesh.get();
            renderengine::VertexBuffer *vb = nullptr, *uv = nullptr;
            if (!SkinnedSources(p, m, mesh, vb, uv)) continue;
            SkaterShadowPacket* packet = mDeferredMan.CreateSkaterShadowPacket();
            if (!packet) return false;
            std::memset(static_cast<void*>(packet), 0, sizeof *packet);
            FillSkinnedCommon(*packet, vb, *mesh);
            packet->m_pUVBuffer = uv;
            packet->SetBoundingBox(box.left, box.right, box.top, box.bottom);
            packet->m_cShadowColorScale = scale;
            ++filed;
        }
        return true;
    };
    bool room = true;
    for (uint32_t p = 0; p < parts && room; ++p)
        if (!IsBoardPart(instances[p])) room = file(p, body);
    for (uint32_t p = 0; p < parts && room; ++p)
        if (IsBoardPart(instances[p])) room = file(p, board);

    ShadowViewProjection(box, cam.mV, m_matSkaterShadowViewProj);
    return filed;
}

}  // namespace Vyk
