// Configuration text and printing shared by the CRL distribution point and
// issuing distribution point methods.
#pragma once

#include "tolvane/bio.h"
#include "tolvane/conf.h"
#include "tolvane/x509v3.h"

// A "fullname" or "relativename" pair into *pdp: 1 handled, 0 not such a
// pair, -1 failure (raised).
int set_dist_point_name(DIST_POINT_NAME** pdp, X509V3_CTX* ctx, CONF_VALUE* cnf);

// The general names of "@section" or of an inline name/value list.
GENERAL_NAMES* gnames_from_sectname(X509V3_CTX* ctx, char* sect);

// The reason bits named in cnf's value into *preas; a reason name it does
// not know raises "invalid name" under func. 1, or 0.
int set_reasons(ASN1_BIT_STRING** preas, const CONF_VALUE* cnf, int func);

// Each general name on a line of its own, indent + 2 spaces in.
void print_gens(BIO* out, GENERAL_NAMES* gens, int indent);

int print_distpoint(BIO* out, DIST_POINT_NAME* dpn, int indent);
