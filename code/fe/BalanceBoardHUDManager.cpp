#include "code/fe/BalanceBoardHUDManager.h"

#include "code/fe/FERenderingManager.h"

namespace Vyk::FE {

void BalanceBoardHUDManager::Init() {
    fEllipseWidth = 62.0f;
    fEllipseHeight = 24.0f;
    fEllipseCenterX = 320.0f;
    fEllipseCenterY = 340.0f;
    fCOMDeltaY = 354.0f;
}

void BalanceBoardHUDManager::CalculateCOMPosition() {
    const float t = kLeanScale * fX;
    fCOMPositionX = t * fEllipseWidth + fEllipseCenterX;
    fCOMPositionY = fCOMDeltaY - fEllipseHeight * (1.0f - t * t);
}

void BalanceBoardHUDManager::Draw(const char* texture, float x, float y) {
    if (!mFERenderingManager) return;
    static const dizov::tRGBA kWhite;  // opaque white
    mFERenderingManager->RenderTexture(texture, x, y, kWhite);
}

void BalanceBoardHUDManager::RenderEllipse() { Draw(kEllipseTexture, fEllipseCenterX - kTextureHalfWidth, fEllipseCenterY); }

void BalanceBoardHUDManager::RenderCOM() { Draw(kCOMTexture, fCOMPositionX - kTextureHalfWidth, fCOMPositionY); }

}  // namespace Vyk::FE
