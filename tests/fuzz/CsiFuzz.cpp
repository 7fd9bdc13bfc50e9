// Sound interface files: the broker's check of a file it subscribes, then, for a file it takes,
// the handles, class instances, globals and functions a game would reach through it. A refused
// file must leave the broker as it was; a taken one must not be taken a second time.
#include <cstring>
#include <vector>

#include "dulk/System.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/MivoFuzzHost.h"

namespace {

constexpr uint32_t kMaxFile = 1u << 16;

// The names and ids the seeds use; other inputs find nothing, which is an answer too.
struct Name {
    const char* name;
    int16_t system, id;
};
constexpr Name kClasses[] = {{"C", 77, 11}, {"D", 77, 12}, {"Start_up_Play_ctl_Fe", 0x31EF, 0x747E}};
constexpr Name kGlobals[] = {{"G", 77, 14}, {"H", 77, 15}};
constexpr Name kFunctions[] = {{"Sink", 77, 13}};

void Reach() {
    Dulk::Parameter params[256] = {};
    for (const Name& n : kClasses) {
        Dulk::ClassHandle h;
        if (Dulk::ClassHandle::Set(&h, {n.name, n.system, n.id}) != 0) continue;
        Dulk::Class* instance = nullptr;
        if (Dulk::Class::CreateInstance(&h, params, &instance) == 0 && instance) {
            Dulk::Class::SetMemberData(instance, params);
            Dulk::Class::Release(instance);
        }
    }
    for (const Name& n : kGlobals) {
        Dulk::GlobalVariableHandle h;
        if (Dulk::GlobalVariableHandle::Set(&h, {n.name, n.system, n.id}) != 0) continue;
        Dulk::Parameter value;
        value.setInt(7);
        Dulk::GlobalVariable::Set(&h, &value);
    }
    for (const Name& n : kFunctions) {
        Dulk::FunctionHandle h;
        if (Dulk::FunctionHandle::Set(&h, {n.name, n.system, n.id}) != 0) continue;
        Dulk::Function::Call(&h, params);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxFile) return 0;
    corvalo::fuzz::Platform();
    corvalo::fuzz::MivoHeap& heap = corvalo::fuzz::MivoHeap::Get();
    corvalo::fuzz::FreshBroker();
    const int before = heap.live;
    uint8_t* file = heap.Copy(data, size);
    if (!file) corvalo::fuzz::Fail("csi: no room for the file");
    std::vector<uint8_t> kept(file, file + size);
    if (Dulk::System::Subscribe(file, uint32_t(size)) == 0) {
        Reach();
        // Taken again, a file would hand out its entries twice; one without entries may come again.
        const auto* sys = reinterpret_cast<const DulkDef::SystemDesc*>(file);
        const bool entries = sys->numFunctions + sys->numClasses + sys->numGlobalVariables != 0;
        if (entries && Dulk::System::Subscribe(file, uint32_t(size)) == 0) corvalo::fuzz::Fail("csi: a file already taken was taken again");
    } else if (size != 0 && std::memcmp(kept.data(), file, size) != 0) {  // an empty copy has no data pointer
        corvalo::fuzz::Fail("csi: a refused file was changed");
    }
    if (heap.live != before + 1) corvalo::fuzz::Fail("csi: a class instance outlived its release");
    corvalo::fuzz::FreshBroker();
    heap.Free(file, size);
    return 0;
}
