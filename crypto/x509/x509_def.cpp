// The default places of certificates and configuration.
#include "tolvane/x509.h"

extern "C" const char* X509_get_default_cert_area(void) { return "Quorza:"; }
