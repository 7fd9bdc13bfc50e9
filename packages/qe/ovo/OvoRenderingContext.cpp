#include "ovo/OvoRenderingContext.h"

#include "ovo/OvoCIH.h"
#include "ovo/OvoRenderTraversal.h"

namespace {
OvoRenderingContext sContext;
}  // namespace

OvoRenderingContext* gpRenderingContext = &sContext;
void (*gpfnOvoLegacyElementObserver)(const OvoRenderInfo&, const OvoRenderingContext&) = nullptr;

OvoRenderingContext::OvoRenderingContext() { Reset(); }

void OvoRenderingContext::Reset() {
    mColourTransform = OvoCXForm(&gIdentityCXForm);
    OvoMath::MatMakeIdentity(&mVertexMatrix);
    mDepth = 0;
}

bool OvoRenderingContext::Save() {
    if (mDepth >= kStackDepth) return false;
    mColourStack[mDepth] = mColourTransform;
    mMatrixStack[mDepth] = mVertexMatrix;
    ++mDepth;
    return true;
}

void OvoRenderingContext::Restore() {
    if (mDepth == 0) return;
    --mDepth;
    mColourTransform = mColourStack[mDepth];
    mVertexMatrix = mMatrixStack[mDepth];
}

void OvoRenderingContext::appendColourTransform(const OvoCXForm* x) {
    if (!x || x == &gIdentityCXForm) return;
    OvoCXForm out;
    OvoComposeColour(mColourTransform.scale.mnVal, mColourTransform.translate.mnVal, *x, out.scale.mnVal, out.translate.mnVal);
    mColourTransform = out;
}

void multMatrix(const OvoMatrix* a, const OvoMatrix* b, OvoMatrix* out) {
    if (a == &gIdentityMatrix) {
        *out = *b;
        return;
    }
    if (b == &gIdentityMatrix) {
        *out = *a;
        return;
    }
    *out = OvoMatrixConcat(*a, *b);
}

void expandBoundingRect(const OvoRect& r, const OvoMatrix* m, OvoRect& out) {
    const float xs[2] = {r.left, r.right}, ys[2] = {r.top, r.bottom};
    for (float x : xs)
        for (float y : ys) {
            const float px = m ? m->a * x + m->c * y + m->tx : x;
            const float py = m ? m->b * x + m->d * y + m->ty : y;
            if (px < out.left) out.left = px;
            if (px > out.right) out.right = px;
            if (py < out.top) out.top = py;
            if (py > out.bottom) out.bottom = py;
        }
}
