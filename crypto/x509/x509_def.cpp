// The default places of certificates and configuration.
#include "tolvane/x509.h"

// Hands out fixed string literals, so callers must neither change nor free them; the last two
// functions give names of environment variables to look up, not places themselves.
extern "C" const char* X509_get_default_private_dir(void) { return "Quorza:private"; }
extern "C" const char* X509_get_default_cert_area(void) { return "Quorza:"; }
extern "C" const char* X509_get_default_cert_dir(void) { return "Quorza:certs"; }
extern "C" const char* X509_get_default_cert_file(void) { return "Quorza:cert.pem"; }
extern "C" const char* X509_get_default_cert_dir_env(void) { return "SSL_CERT_DIR"; }
extern "C" const char* X509_get_default_cert_file_env(void) { return "SSL_CERT_FILE"; }
