#include "duvi/DuviCore.h"

#include "duvi/CameraMan.h"
#include "duvi/CameraNew.h"
#include "duvi/Subject.h"

namespace Duvi {

ICameraMan* DuviCore::CreateCameraMan(const CameraManDescriptor& descriptor) {
    CameraMan* man = CameraNew<CameraMan>("CameraMan", descriptor);
    if (man && !man->IsValid()) CameraDelete(man);
    return man;
}

void DuviCore::DestroyCameraMan(ICameraMan* cameraMan) { dizov::Delete(cameraMan); }

ISubject* DuviCore::CreateSubject(uint32_t anchorCount, uint32_t referenceCount, uint32_t compassNorthCount) {
    Subject* subject = CameraNew<Subject>("Subject", anchorCount, referenceCount, compassNorthCount);
    if (subject && !subject->IsValid()) CameraDelete(subject);
    return subject;
}

void DuviCore::DestroySubject(ISubject* subject) { dizov::Delete(subject); }

}  // namespace Duvi
