// Reading a PEM bundle: the 142 Mozilla roots in one file, read into
// entries by the bundle reader, timed in alternation with GnuTLS's list
// import of the same text (the counter vs_gnutls: GnuTLS's time over ours,
// see ratio_legend.h).
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>

#include "bench/interleaved.h"
#include "bench/opener.h"
#include "bench/ratio_legend.h"
#include "tolvane/bio.h"
#include "tolvane/err.h"
#include "tolvane/pem.h"
#include "tolvane/x509.h"

#ifdef QZ_HAVE_PEER_GNUTLS
#include <gnutls/gnutls.h>
#include <gnutls/x509.h>
#endif

namespace {

std::string roots() {
  std::ifstream in(std::string(QZ_VECTORS_DIR) + "/pki/roots/mozilla-roots.pem", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The entries read, 0 when the read failed.
int ours_read(const std::string& text) {
  BIO* in = BIO_new_mem_buf(text.data(), static_cast<int>(text.size()));
  STACK_OF(X509_INFO)* list = PEM_X509_INFO_read_bio(in, nullptr, nullptr, nullptr);
  const int n = list != nullptr ? sk_X509_INFO_num(list) : 0;
  sk_X509_INFO_pop_free(list, X509_INFO_free);
  BIO_free(in);
  return n;
}

void roots_bundle(benchmark::State& state) {
  opener_for_benchmark opener;
  const std::string text = roots();
  if (ours_read(text) != 142) {
    state.SkipWithError("the bundle does not read as 142 entries");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(ours_read(text));
#ifdef QZ_HAVE_PEER_GNUTLS
  auto gnutls_read = [&] {
    gnutls_datum_t data{reinterpret_cast<unsigned char*>(const_cast<char*>(text.data())),
                        static_cast<unsigned int>(text.size())};
    gnutls_x509_crt_t* certs = nullptr;
    unsigned int n = 0;
    if (gnutls_x509_crt_list_import2(&certs, &n, &data, GNUTLS_X509_FMT_PEM, 0) < 0) return 0u;
    for (unsigned int i = 0; i < n; ++i) gnutls_x509_crt_deinit(certs[i]);
    gnutls_free(certs);
    return n;
  };
  if (gnutls_read() != 142) {
    state.SkipWithError("GnuTLS does not read 142 certificates");
    return;
  }
  report_interleaved(state, "vs_gnutls", [&] { benchmark::DoNotOptimize(ours_read(text)); },
                     [&] { benchmark::DoNotOptimize(gnutls_read()); });
#endif
  ERR_clear_error();
}
BENCHMARK(roots_bundle)->Unit(benchmark::kMillisecond);

}  // namespace

QZ_BENCHMARK_MAIN()
