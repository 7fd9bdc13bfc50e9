// Coilpack against zlib on the same corpus: decoding speed of the whole-buffer and the streaming
// decoder (output bytes a second), the streaming decoder's speed over zlib's taken in turns, and
// the size each format reaches at its best level.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "tools/coilpack/CoilpackCorpus.h"
#include "tools/coilpack/CoilpackWriter.h"
#include "ztcodec/CoilpackBuf.h"
#include "ztcodec/CoilpackInflate.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Packed {
    std::string name;
    Bytes raw, coilpack, zlib;
};

Bytes ZlibCompress(const Bytes& raw, int level) {
    uLongf size = compressBound(uLong(raw.size()));
    Bytes out(size);
    if (compress2(out.data(), &size, raw.data(), uLong(raw.size()), level) != Z_OK) return {};
    out.resize(size);
    return out;
}

// The corpus without its tiny edge samples, plus "mix": every kind end to end.
const std::vector<Packed>& Samples() {
    static const std::vector<Packed> samples = [] {
        std::vector<Packed> out;
        Bytes mix;
        for (auto& s : corvalo::tools::coilpack::Corpus(6 << 20)) {
            if (s.bytes.size() < 4096) continue;
            mix.insert(mix.end(), s.bytes.begin(), s.bytes.end());
            out.push_back({s.name, s.bytes, corvalo::tools::coilpack::Compress(s.bytes, 9), ZlibCompress(s.bytes, 9)});
        }
        out.push_back({"mix", mix, corvalo::tools::coilpack::Compress(mix, 9), ZlibCompress(mix, 9)});
        return out;
    }();
    return samples;
}

void Ratios(benchmark::State& state, const Packed& p) {
    state.counters["coilpack9_ratio"] = double(p.coilpack.size()) / double(p.raw.size());
    state.counters["zlib9_ratio"] = double(p.zlib.size()) / double(p.raw.size());
}

// Decodes the sample as an archive member read in pieces: 32 KiB of input at a time into 32 KiB
// output buffers. Returns the bytes produced.
size_t StreamDecode32K(const Packed& p, Bytes& out) {
    zt::core::codec::CoilpackInflate inflate(nullptr);
    size_t given = 0, produced = 0;
    int32_t status = 0;
    while (status == zt::core::codec::CoilpackInflate::STREAM_OK) {
        if (inflate.GetInputBytesAvailable() == 0 && given < p.coilpack.size()) {
            size_t n = std::min<size_t>(32768, p.coilpack.size() - given);
            inflate.SetInputBuffer(p.coilpack.data() + given, uint32_t(n));
            given += n;
        }
        size_t room = std::min<size_t>(32768, out.size() - produced);
        inflate.SetOutputBuffer(out.data() + produced, uint32_t(room));
        status = inflate.Exec(0);
        produced += room - inflate.GetOutputBytesAvailable();
    }
    return produced;
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BM_CoilpackBufDecode(benchmark::State& state, size_t index) {
    const Packed& p = Samples()[index];
    Bytes out(p.raw.size());
    zt::core::codec::CoilpackBuf decoder;
    for (auto _ : state) {
        uint32_t n = decoder.Decompress(out.data(), uint32_t(out.size()), p.coilpack.data(), uint32_t(p.coilpack.size()));
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
    if (out != p.raw) state.SkipWithError("Coilpack decoded different bytes");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.raw.size()));
    Ratios(state, p);
}

void BM_CoilpackStreamDecode32K(benchmark::State& state, size_t index) {
    const Packed& p = Samples()[index];
    Bytes out(p.raw.size());
    for (auto _ : state) benchmark::DoNotOptimize(StreamDecode32K(p, out));
    if (out != p.raw) state.SkipWithError("Coilpack streaming decoded different bytes");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.raw.size()));
}

// The streaming decoder and zlib's inflate taken in turns on the same sample, so both see the
// same machine load; stream_over_zlib is the streaming decoder's speed over zlib's.
void BM_StreamOverZlib(benchmark::State& state, size_t index) {
    const Packed& p = Samples()[index];
    Bytes out(p.raw.size()), zout(p.raw.size());
    double stream = 0, zlib = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(StreamDecode32K(p, out));
        benchmark::ClobberMemory();
        stream += Seconds(t0);
        t0 = std::chrono::steady_clock::now();
        uLongf n = uLongf(zout.size());
        benchmark::DoNotOptimize(uncompress(zout.data(), &n, p.zlib.data(), uLong(p.zlib.size())));
        benchmark::ClobberMemory();
        zlib += Seconds(t0);
    }
    if (out != p.raw || zout != p.raw) state.SkipWithError("a decoder gave different bytes");
    state.counters["stream_over_zlib"] = stream > 0 ? zlib / stream : 0;
}

void BM_ZlibInflate(benchmark::State& state, size_t index) {
    const Packed& p = Samples()[index];
    Bytes out(p.raw.size());
    for (auto _ : state) {
        uLongf n = uLongf(out.size());
        int rc = uncompress(out.data(), &n, p.zlib.data(), uLong(p.zlib.size()));
        benchmark::DoNotOptimize(rc);
        benchmark::ClobberMemory();
    }
    if (out != p.raw) state.SkipWithError("zlib decoded different bytes");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.raw.size()));
    Ratios(state, p);
}

void BM_CoilpackCompress(benchmark::State& state, size_t index) {
    const Packed& p = Samples()[index];
    const uint32_t level = uint32_t(state.range(0));
    size_t size = 0;
    for (auto _ : state) size = corvalo::tools::coilpack::Compress(p.raw, level).size();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.raw.size()));
    state.counters["ratio"] = double(size) / double(p.raw.size());
}

void BM_ZlibCompress(benchmark::State& state, size_t index) {
    const Packed& p = Samples()[index];
    size_t size = 0;
    for (auto _ : state) size = ZlibCompress(p.raw, int(state.range(0))).size();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.raw.size()));
    state.counters["ratio"] = double(size) / double(p.raw.size());
}

const bool kRegistered = [] {
    for (size_t i = 0; i < Samples().size(); ++i) {
        const std::string& name = Samples()[i].name;
        benchmark::RegisterBenchmark(("CoilpackBuf_decode/" + name).c_str(), BM_CoilpackBufDecode, i);
        benchmark::RegisterBenchmark(("zlib_inflate/" + name).c_str(), BM_ZlibInflate, i);
        benchmark::RegisterBenchmark(("CoilpackInflate_32K/" + name).c_str(), BM_CoilpackStreamDecode32K, i);
    }
    const size_t mix = Samples().size() - 1;
    benchmark::RegisterBenchmark("CoilpackInflate_32K_over_zlib/mix", BM_StreamOverZlib, mix)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Coilpack_compress/mix", BM_CoilpackCompress, mix)->Arg(1)->Arg(9)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("zlib_compress/mix", BM_ZlibCompress, mix)->Arg(1)->Arg(9)->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
