#include "tools/abin/AbinXml.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "tools/abin/AbinCodecs.h"
#include "tools/abin/SkaterRig.h"
#include "ztcore/Xml.h"

namespace corvalo::tools::abin {

namespace {

// Collects one chunk at a time; the chunk goes to the writer when its element closes.
class Reader final : public zt::core::xml::ICallback {
public:
    explicit Reader(AbinWriter& writer) : mWriter(writer) {}

    void StartDocument(const zt::core::xml::detail::Element&) override {}
    void EndDocument() override {}
    void Characters(const char*, uint32_t, char) override {}
    void Cdata(const char*, uint32_t) override {}
    int GetErrorCount() override { return mError.empty() ? 0 : 1; }

    void StartElement(const char* name, uint32_t len, const zt::core::xml::Attribute* a, uint32_t n) override {
        if (!mError.empty()) return;
        mAttrs = a, mNbAttrs = n;
        const std::string_view el(name, len);
        const std::string_view parent = mDepth ? mStack[mDepth - 1] : std::string_view();
        if (mDepth == kDepth) return Fail(el, "nested too deep");
        mStack[mDepth++] = el;
        if (parent.empty()) {
            if (el != "abin") return Fail(el, "the document must be <abin>");
            mSawRoot = true;
            if (Has("header") && Text("header") != "none") return Fail(el, "header is \"none\" or absent");
            if (Has("header")) mWriter.NoFileHeader();
            else mWriter.SetName(Text("name", "Anim"));
            return;
        }
        if (parent == "abin") return StartChunk(el);
        if (parent == "hierarchy" && el == "bone") {
            mHierarchy.parents.push_back(Int("parent", -1));
            if (Has("mirror")) mHierarchy.mirrors.push_back(Int("mirror", 0));
            mHierarchy.boneNames.push_back(Text("name"));
            return;
        }
        if (parent == "hierarchy" && el == "part") {
            mHierarchy.parts.push_back({Text("name"), uint32_t(Int("bones", 0)), uint32_t(Int("first", 0)), Int("animated", 1) != 0});
            return;
        }
        if ((parent == "clip" || parent == "pose") && el == "part") {
            Part p;
            p.hierarchyPart = uint32_t(Int("hierarchy", 0));
            if (!Hex(Text("body"), p.body)) return Fail(el, "body must be pairs of hex digits");
            (parent == "clip" ? mClip.parts : mPose.parts).push_back(std::move(p));
            return;
        }
        if ((parent == "clip" || parent == "pose") && el == "keyed") {
            mKeyedIn = std::string(parent);
            mKeyed = Keyed();
            mKeyed.part = uint32_t(Int("hierarchy", 0));
            // Without first and bones, the part's own range of the hierarchy given before.
            const HierarchyPart* part = mKeyed.part < mHierarchy.parts.size() ? &mHierarchy.parts[mKeyed.part] : nullptr;
            mKeyed.first = uint32_t(Int("first", part ? long(part->firstBone) : 0));
            mKeyed.bones = uint32_t(Int("bones", part ? long(part->nbBones) : 1));
            mKeyed.raw.packedRotations = Int("packrot", 0) != 0;
            mKeyed.raw.packedTranslations = Int("packtrans", 0) != 0;
            mKeyed.raw.withScale = Int("scale", 1) != 0;
            if (!Floats(Text("weights"), mKeyed.weights)) return Fail(el, "weights must be numbers");
            if (mKeyed.bones == 0 || mKeyed.bones > 64) return Fail(el, "bones is 1 to 64");
            return;
        }
        if (parent == "keyed" && el == "key") {
            SparseKey k;
            k.frame = uint32_t(Int("frame", 0));
            if (!BoneOfKey(k.bone)) return Fail(el, "bone \"" + Text("bone") + "\" is not a bone of the part");
            std::vector<float> s, q, t;
            if (!Floats(Text("s", "1 1 1"), s) || !Floats(Text("q", "0 0 0 1"), q) || !Floats(Text("t", "0 0 0"), t) ||
                s.size() != 3 || q.size() != 4 || t.size() != 3)
                return Fail(el, "s and t take three numbers, q four");
            std::copy(s.begin(), s.end(), k.value.scale), std::copy(q.begin(), q.end(), k.value.quat);
            std::copy(t.begin(), t.end(), k.value.trans);
            if (k.bone >= mKeyed.bones) return Fail(el, "bone beyond the part");
            mKeyed.keys.push_back(k);
            return;
        }
        if (parent == "clip" && el == "attribute") {
            Attribute at;
            at.name = Text("name");
            at.begin = Float("begin", -1.0f), at.end = Float("end", 0.0f);
            at.type = uint8_t(Int("type", 0));
            if (at.type > 3) return Fail(el, "type is 0 to 3");
            if (!Floats(Text("value"), at.value)) return Fail(el, "value must be numbers");
            at.contactBone = Text("bone");
            mClip.attributes.push_back(std::move(at));
            return;
        }
        if (parent == "clip" && el == "blendpose") {
            mClip.blendPoseParts.push_back({Text("stream"), Text("mirrored"), {}});
            return;
        }
        if (parent == "blendpose" && el == "key") {
            mClip.blendPoseParts.back().keys.push_back({int16_t(Int("time", 0)), uint16_t(Int("frame", 0))});
            return;
        }
        if (parent == "physics" && el == "bone") {
            mPhysics.bones.push_back({Text("name"), Float("mass", 1.0f), Float("twist", 0.0f), Float("swing", 0.0f)});
            return;
        }
        if (mNodeOpen && mDepth == 3 && el == "set" && mNode.kind == NodeKind::BlendSpace) {
            BlendVolumeSet set;
            set.name = Text("name", "set");
            const std::string dims = Text("dims");
            for (size_t at = 0; at < dims.size();) {
                const size_t end = std::min(dims.find(' ', at), dims.size());
                if (end > at) set.dimensions.push_back(dims.substr(at, end - at));
                at = end + 1;
            }
            mSets.push_back(std::move(set));
            return;
        }
        if (parent == "set" && el == "volume") {
            BlendVolumeSet& set = mSets.back();
            const size_t n = set.dimensions.size() + 1;
            std::vector<float> anims, normals, rows;
            BlendVolume v;
            if (!Floats(Text("anims"), anims) || !Floats(Text("heights"), v.heights) || !Floats(Text("normals"), normals) ||
                !Floats(Text("rows"), rows) || anims.size() != n || v.heights.size() != n || normals.size() != n * n ||
                rows.size() < n * n || rows.size() % n)
                return Fail(el, "anims and heights take D + 1 numbers, normals (D + 1) x (D + 1), rows D + 1 rows");
            for (float a : anims) v.anims.push_back(uint32_t(a));
            for (size_t k = 0; k < n; ++k) v.normals.emplace_back(normals.begin() + k * n, normals.begin() + (k + 1) * n);
            const size_t row = rows.size() / n;
            for (size_t k = 0; k < n; ++k) v.rows.emplace_back(rows.begin() + k * row, rows.begin() + (k + 1) * row);
            set.volumes.push_back(std::move(v));
            return;
        }
        if (mNodeOpen && mDepth == 3 && el == "child") {
            mNode.children.push_back(Text("name"));
            mNode.values.push_back(Text("value"));
            return;
        }
        Fail(el, "not expected here");
    }

    void EndElement(const char*, uint32_t) override {
        if (!mError.empty() || mDepth == 0) return;
        const std::string_view el = mStack[--mDepth];
        if (mDepth == 2 && el == "keyed") return EndKeyed();
        if (mDepth != 1) return;  // only chunks (children of <abin>) are written on closing
        if (el == "hierarchy") mWriter.Add(mHierarchy);
        else if (el == "skaterrig") AddSkaterRig();
        else if (el == "clip") mWriter.Add(mClip);
        else if (el == "pose") mWriter.Add(mPose);
        else if (el == "physics") mWriter.Add(mPhysics);
        else if (mNodeOpen) mWriter.Add(mNode, mSets);
        mNodeOpen = false;
    }

    const std::string& Error() const { return mError; }
    bool SawRoot() const { return mSawRoot; }

private:
    static constexpr uint32_t kDepth = 8;

    void StartChunk(std::string_view el) {
        if (el == "hierarchy") {
            mHierarchy = Hierarchy();
            mHierarchy.name = Text("name", "Skeleton");
            mHierarchy.hasTrajectory = Int("trajectory", 1) != 0;
        } else if (el == "clip") {
            mClip = Clip();
            mClip.name = Text("name");
            mClip.codec = Codec();
            std::vector<float> traj, trajRot;
            if (!Floats(Text("traj", "0 0 0"), traj) || !Floats(Text("trajrot", "0 0 0 1"), trajRot) || traj.size() != 3 ||
                trajRot.size() != 4)
                return Fail(el, "traj takes three numbers, trajrot four");
            std::copy(traj.begin(), traj.end(), mClip.trajTrans), std::copy(trajRot.begin(), trajRot.end(), mClip.trajQuat);
            mClip.fps = Float("fps", 30.0f), mClip.frames = Float("frames", 10.0f), mClip.baseSpeed = Float("speed", 1.0f);
            mClip.loops = Int("loops", 0) != 0, mClip.channelWeights = Int("weights", 0) != 0;
        } else if (el == "pose") {
            mPose = Pose{Text("name"), {}, Codec()};
        } else if (el == "physics") {
            mPhysics = PhysicsParams{Text("name"), {}};
        } else if (el == "skaterrig") {
            // The ragdoll's rig as the rig writer makes it: keys name its bones from here on.
            mRig = MakeSkaterRig();
            const std::string parts = Text("parts", "body");
            if (parts == "presentation") AddPresentationParts(mRig.hierarchy);
            else if (parts != "body") return Fail(el, "parts is \"body\" or \"presentation\"");
            mHierarchy = mRig.hierarchy;
            mPose = Pose{Text("pose"), {}, Codec()};
        } else {
            static const std::pair<std::string_view, NodeKind> kNodes[] = {
                {"blendspace", NodeKind::BlendSpace}, {"phaseblend", NodeKind::PhaseBlend},
                {"switch", NodeKind::Switch}, {"sequence", NodeKind::Sequence}};
            for (const auto& [tag, kind] : kNodes)
                if (el == tag) {
                    mNode = Node();
                    mSets.clear();
                    mNode.kind = kind, mNode.name = Text("name");
                    mNode.key = Text(kind == NodeKind::Switch ? "key" : "attribute");
                    mNode.looping = Int("looping", 0) != 0;
                    mNodeOpen = true;
                    return;
                }
            Fail(el, "not a chunk kind");
        }
    }

    uint32_t Codec() {
        const std::string codec = Text("codec");
        return codec == "RD" ? kCodecRD : codec == "VBR" ? kCodecVBR : uint32_t(Int("codec", 0));
    }

    // A keyed part is encoded with its chunk's codec when it closes (the raw one unless it names
    // VBR): a database's fetcher decodes all its chunks, poses too, with the one codec it was made
    // for, so a VBR database needs VBR poses.
    void EndKeyed() {
        const bool clip = mKeyedIn == "clip";
        const uint32_t frames = clip ? uint32_t(std::ceil(std::max(mClip.frames, 1.0f))) : 1u;
        KeyedPart p = FromSparseKeys(mKeyed.part, mKeyed.first, mKeyed.bones, frames, mKeyed.keys);
        p.weights = mKeyed.weights;
        if (!p.weights.empty() && p.weights.size() != p.nbBones) return Fail("keyed", "one weight per bone");
        std::vector<Part>& parts = clip ? mClip.parts : mPose.parts;
        if ((clip ? mClip.codec : mPose.codec) == kCodecVBR) parts.push_back(EncodeVBR(p));
        else parts.push_back(EncodeRD(p, mKeyed.raw));
    }

    // A key's bone within its part: a number, or a name of the hierarchy given before.
    bool BoneOfKey(uint32_t& bone) {
        const std::string text = Text("bone", "0");
        if (!text.empty() && text[0] >= '0' && text[0] <= '9') {
            bone = uint32_t(Int("bone", 0));
            return true;
        }
        const auto& names = mHierarchy.boneNames;
        const auto at = std::find(names.begin(), names.end(), text);
        if (at == names.end()) return false;
        const uint32_t index = uint32_t(at - names.begin());
        bone = index - mKeyed.first;
        return index >= mKeyed.first && bone < mKeyed.bones;
    }

    // The rig's hierarchy and physics chunks, then (when named) its bind pose as a pose of local
    // translations in the element's codec: the rig's model-space bind pose has no rotations.
    void AddSkaterRig() {
        mWriter.Add(mRig.hierarchy);
        mWriter.Add(mRig.physics);
        if (mPose.name.empty()) return;
        const Hierarchy& h = mRig.hierarchy;
        std::vector<SparseKey> keys;
        for (size_t b = 0; b < h.parents.size(); ++b) {
            const auto& at = mRig.bindPose[b];
            SparseKey k;
            k.bone = uint32_t(b);
            const int32_t parent = h.parents[b];
            for (int i = 0; i < 3; ++i) k.value.trans[i] = at[9 + i] - (parent >= 0 ? mRig.bindPose[size_t(parent)][9 + i] : 0.0f);
            keys.push_back(k);
        }
        const KeyedPart p = FromSparseKeys(0, 0, uint32_t(h.parents.size()), 1, keys);
        mPose.parts.push_back(mPose.codec == kCodecVBR ? EncodeVBR(p) : EncodeRD(p, RDOptions()));
        mWriter.Add(mPose);
    }

    const zt::core::xml::Attribute* Find(std::string_view name) const {
        for (uint32_t i = 0; i < mNbAttrs; ++i)
            if (std::string_view(mAttrs[i].name, mAttrs[i].nameLen) == name) return &mAttrs[i];
        return nullptr;
    }
    bool Has(std::string_view name) const { return Find(name) != nullptr; }
    std::string Text(std::string_view name, const char* fallback = "") const {
        const zt::core::xml::Attribute* a = Find(name);
        return a ? std::string(a->value, a->valueLen) : std::string(fallback);
    }
    long Int(std::string_view name, long fallback) {
        if (!Has(name)) return fallback;
        const std::string t = Text(name);
        char* end = nullptr;
        errno = 0;
        const long v = std::strtol(t.c_str(), &end, 0);
        if (t.empty() || *end || errno || v < -2147483648L || v > 4294967295L) Fail(mStack[mDepth - 1], "bad whole number in " + std::string(name));
        return v;
    }
    float Float(std::string_view name, float fallback) {
        if (!Has(name)) return fallback;
        std::vector<float> v;
        if (!Floats(Text(name), v) || v.size() != 1) Fail(mStack[mDepth - 1], "bad number in " + std::string(name));
        return v.empty() ? fallback : v[0];
    }
    static bool Floats(const std::string& text, std::vector<float>& out) {
        const char* p = text.c_str();
        while (*p) {
            if (*p == ' ' || *p == ',') {
                ++p;
                continue;
            }
            char* end = nullptr;
            const float v = std::strtof(p, &end);
            if (end == p) return false;
            out.push_back(v);
            p = end;
        }
        return true;
    }
    static bool Hex(const std::string& text, std::vector<uint8_t>& out) {
        auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1; };
        if (text.size() % 2) return false;
        for (size_t i = 0; i < text.size(); i += 2) {
            const int hi = digit(text[i]), lo = digit(text[i + 1]);
            if (hi < 0 || lo < 0) return false;
            out.push_back(uint8_t(hi << 4 | lo));
        }
        return true;
    }
    void Fail(std::string_view el, const std::string& why) {
        if (mError.empty()) mError = "<" + std::string(el) + ">: " + why;
    }

    AbinWriter& mWriter;
    std::string mError;
    const zt::core::xml::Attribute* mAttrs = nullptr;
    uint32_t mNbAttrs = 0;
    std::string_view mStack[kDepth];
    uint32_t mDepth = 0;
    Hierarchy mHierarchy;  // the last given, whose part ranges and bone names keyed parts use
    SkaterRig mRig;
    Clip mClip;
    Pose mPose;
    PhysicsParams mPhysics;
    Node mNode;
    std::vector<BlendVolumeSet> mSets;  // of the open blend space
    struct Keyed {
        uint32_t part = 0, first = 0, bones = 1;
        RDOptions raw;
        std::vector<float> weights;
        std::vector<SparseKey> keys;
    } mKeyed;
    std::string mKeyedIn;
    bool mNodeOpen = false;
    bool mSawRoot = false;
};

}  // namespace

bool ReadDescription(const std::string& text, AbinWriter& writer, std::string& error) {
    Reader reader(writer);
    zt::core::xml::Parser parser(&reader);
    const zt::core::xml::ParseResult r = parser.Parse(text.c_str());
    if (!reader.Error().empty()) {
        error = reader.Error();
        return false;
    }
    if (!r.ok || !reader.SawRoot()) {
        error = "malformed XML at byte " + std::to_string(r.offset);
        return false;
    }
    return true;
}

}  // namespace corvalo::tools::abin
