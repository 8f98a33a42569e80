// CRLs certtool cannot make, signed with a CA's RSA key: delta CRLs and
// bases that announce them, entries that a delta removes, reason-partitioned
// and CA-only scopes, an unknown critical extension, badly formatted times,
// two full CRLs a day apart.
// Arguments: output folder, the CA's certificate (PEM), its key (PEM).
#pragma once

namespace x509_vfy_crl_test {

// Python source that builds each CRL as an asn1crypto structure, signs its DER with RSA and
// SHA-256, and writes it to the output folder. All files go through write(), where base turns a
// CRL into a delta and last or nxt replaces the default times of a day ago and 30 days ahead.
// time_of() picks GeneralizedTime when microseconds are present, which is how last_format and
// next_format get their odd times. Numbers pair deltas with bases: delta_remove is 21 on base 20
// and lifts the entry for 0x11. Text before the key's PEM header is skipped before parsing.
inline const char* const crl_generator = R"PY(
import datetime
import sys

from asn1crypto import core, crl, pem, x509
from Cryptodome.Hash import SHA256
from Cryptodome.PublicKey import RSA
from Cryptodome.Signature import pkcs1_15

out, ca_path, key_path = sys.argv[1:4]
ca_der = pem.unarmor(open(ca_path, 'rb').read())[2]
ca = x509.Certificate.load(ca_der)
key_text = open(key_path, 'rb').read()
key = RSA.import_key(key_text[key_text.index(b'-----BEGIN'):])

now = datetime.datetime.now(datetime.timezone.utc).replace(microsecond=0)
this_update = now - datetime.timedelta(days=1)
next_update = now + datetime.timedelta(days=30)
akid = {'extn_id': 'authority_key_identifier', 'critical': False,
        'extn_value': {'key_identifier': ca.key_identifier}}


def time_of(t):
    if t.microsecond:
        return crl.Time({'general_time': t})
    return crl.Time({'utc_time': t})


def entry(serial, reason=None):
    exts = []
    if reason is not None:
        exts.append({'extn_id': 'crl_reason', 'critical': False, 'extn_value': reason})
    return {'user_certificate': serial, 'revocation_date': time_of(this_update),
            'crl_entry_extensions': exts or None}


def idp(**fields):
    return {'extn_id': 'issuing_distribution_point', 'critical': True, 'extn_value': fields}


def write(name, number, entries=(), extensions=(), base=None, last=None, nxt=None):
    exts = [akid, {'extn_id': 'crl_number', 'critical': False, 'extn_value': number}]
    if base is not None:
        exts.append({'extn_id': 'delta_crl_indicator', 'critical': True, 'extn_value': base})
    exts.extend(extensions)
    algorithm = {'algorithm': 'sha256_rsa'}
    tbs = crl.TbsCertList({
        'version': 'v2', 'signature': algorithm, 'issuer': ca.subject,
        'this_update': time_of(last or this_update), 'next_update': time_of(nxt or next_update),
        'revoked_certificates': [entry(*e) for e in entries] or None,
        'crl_extensions': exts})
    signature = pkcs1_15.new(key).sign(SHA256.new(tbs.dump()))
    whole = crl.CertificateList({'tbs_cert_list': tbs, 'signature_algorithm': algorithm,
                                 'signature': signature})
    open(out + '/' + name, 'wb').write(whole.dump())


freshest = {'extn_id': 'freshest_crl', 'critical': False,
            'extn_value': [{'distribution_point': {'full_name': [x509.GeneralName(
                name='uniform_resource_identifier', value='http://crl.example/delta')]}}]}
unknown_critical = crl.TBSCertListExtension({'extn_id': '1.3.6.1.4.1.55555.1', 'critical': True,
                                             'extn_value': core.OctetString(b'\x05\x00').dump()})

write('base_fresh.der', 10, [(0x12,)], [freshest])
write('delta.der', 11, [(0x11, 'key_compromise')], base=10, nxt=now + datetime.timedelta(days=60))
write('base_listing.der', 20, [(0x11, 'superseded')], [freshest])
write('delta_remove.der', 21, [(0x11, 'remove_from_crl')], base=20)
write('reasons_key.der', 30, [(0x11, 'key_compromise')],
      [idp(only_some_reasons=set(['key_compromise', 'ca_compromise']))])
write('reasons_rest.der', 31, [],
      [idp(only_some_reasons=set(['affiliation_changed', 'superseded', 'cessation_of_operation',
                                  'certificate_hold', 'privilege_withdrawn', 'aa_compromise'])),
       ])
write('only_ca.der', 40, [], [idp(only_contains_ca_certs=True)])
write('critical.der', 50, [], [unknown_critical])
write('older.der', 70, [], last=this_update - datetime.timedelta(days=1))
write('newer.der', 71, [(0x10,)])
write('last_format.der', 60, last=this_update.replace(microsecond=500000))
write('next_format.der', 61, nxt=next_update.replace(microsecond=500000))
)PY";

}  // namespace x509_vfy_crl_test
