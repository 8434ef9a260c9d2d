// The cost of trusting a platform configuration at start-up: signature check, decoding and
// the canonical digest.

#include <benchmark/benchmark.h>

#include "app/common/platform_config.h"
#include "app/common/platform_config_loader.h"
#include "app/common/platform_crypto.h"
#include "tools/operator-sealing/operator_sealing.h"

namespace {

using namespace velquin;

// Times signature verification, decoding and digest of the built-in configuration, first each
// alone and then together. The benchmarks share one signed copy from signedBuiltIn(), which
// bundles the text with its signature and the matching public key.
struct Signed {
    std::string text;
    base::Json signature;
    PlatformKeyMap keys;
};

const Signed& signedBuiltIn() {
    // Built on the first call and kept, so key generation and signing happen once, before any
    // timed loop.
    static const Signed s = [] {
        const Ed25519KeyPair key = ed25519Generate();
        Signed out;
        out.text = builtInPlatformConfigText();
        // The signature covers the exact bytes of text, and its key_id must name an entry in keys,
        // here k.
        out.signature = {{"key_id", "k"},
                         {"signature", encodeBase64(ed25519Sign(key.privateKey, out.text))}};
        out.keys = {{"k", key.publicKey}};
        return out;
    }();
    return s;
}

void BM_VerifySignature(benchmark::State& state) {
    const Signed& s = signedBuiltIn();
    for (auto _ : state)
        verifyPlatformSignature(s.text, s.signature, s.keys);
}
BENCHMARK(BM_VerifySignature);

void BM_DecodeConfig(benchmark::State& state) {
    const Signed& s = signedBuiltIn();
    for (auto _ : state)
        benchmark::DoNotOptimize(PlatformConfig::decode(s.text));
}
BENCHMARK(BM_DecodeConfig);

void BM_Digest(benchmark::State& state) {
    // Decoded before the loop, so that only the digest is timed.
    const PlatformConfig c = PlatformConfig::decode(signedBuiltIn().text);
    for (auto _ : state)
        benchmark::DoNotOptimize(c.digest());
}
BENCHMARK(BM_Digest);

// What the loader does for one external copy.
void BM_VerifyDecodeDigest(benchmark::State& state) {
    const Signed& s = signedBuiltIn();
    for (auto _ : state) {
        verifyPlatformSignature(s.text, s.signature, s.keys);
        benchmark::DoNotOptimize(PlatformConfig::decode(s.text).digest());
    }
}
BENCHMARK(BM_VerifyDecodeDigest);

}  // namespace
