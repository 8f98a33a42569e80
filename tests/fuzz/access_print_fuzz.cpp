// Fuzz target of the information access, private key usage period, policy
// constraints, policy mappings and TLS feature values.
#include "extension_der.h"
#include "tolvane/objects.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int nids[] = {NID_Authority_Information_Access, NID_Subject_Information_Access,
                             NID_X509v3_Private_Key_Usage_Period, NID_X509v3_Policy_Constraints,
                             NID_X509v3_Policy_Mappings, NID_TLS_Feature};
  return fuzz_extension_der(data, size, nids);
}
