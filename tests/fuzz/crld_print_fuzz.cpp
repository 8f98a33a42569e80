// Fuzz target of the distribution point printers: CRL distribution points,
// the freshest CRL and the issuing distribution point.
#include "extension_der.h"
#include "tolvane/objects.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int nids[] = {NID_X509v3_CRL_Distribution_Points, NID_X509v3_Freshest_CRL,
                             NID_X509v3_Issuing_Distribution_Point};
  return fuzz_extension_der(data, size, nids);
}
