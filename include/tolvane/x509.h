/* X.509 certificates. */
#ifndef TOLVANE_X509_H
#define TOLVANE_X509_H

#ifdef __cplusplus
extern "C" {
#endif

/* The default area of certificates and configuration files ("Quorza:"). */
const char* X509_get_default_cert_area(void);

#ifdef __cplusplus
}
#endif

#endif
