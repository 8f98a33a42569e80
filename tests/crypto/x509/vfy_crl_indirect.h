// Revocation fixtures beside those of vfy_crl_fixtures.h (in
// x509_vfy_indirect/ beside the test program), made by a Python generator
// (asn1crypto and pycryptodome) from that folder's root and "CRL Sub":
// - an indirect CRL of the root on behalf of "CRL Sub": serial 0x20 listed
//   under the root's own name, 0x21 under a certificateIssuer entry naming
//   "CRL Sub"; two leaves of "CRL Sub" with those serials whose
//   distribution point names the root as CRL issuer;
// - a CA under the root whose key has an algorithm no one knows, and a
//   leaf under it.
#pragma once

#include <string>

#include "tests/crypto/x509/vfy_crl_fixtures.h"

namespace x509_vfy_crl_test {

inline const char* const indirect_generator = R"PY(
import datetime
import sys

from asn1crypto import core, crl, keys, pem, x509
from Cryptodome.Hash import SHA256
from Cryptodome.PublicKey import RSA
from Cryptodome.Signature import pkcs1_15

out, src = sys.argv[1:3]


def load_cert(name):
    return x509.Certificate.load(pem.unarmor(open(src + name + '.pem', 'rb').read())[2])


def load_key(name):
    text = open(src + name + '.key', 'rb').read()
    return RSA.import_key(text[text.index(b'-----BEGIN'):])


root, sub, good = load_cert('root'), load_cert('sub'), load_cert('good')
root_key, sub_key = load_key('root'), load_key('sub')
now = datetime.datetime.now(datetime.timezone.utc).replace(microsecond=0)
algorithm = {'algorithm': 'sha256_rsa'}


def akid(ca):
    return {'extn_id': 'authority_key_identifier', 'critical': False,
            'extn_value': {'key_identifier': ca.key_identifier}}


def directory(name):
    return [x509.GeneralName(name='directory_name', value=name)]


def certificate(name, serial, issuer, key, public_key, extensions, ca=False):
    exts = [akid(issuer)] + extensions
    if ca:
        exts.append({'extn_id': 'basic_constraints', 'critical': True, 'extn_value': {'ca': True}})
        exts.append({'extn_id': 'key_usage', 'critical': True,
                     'extn_value': set(['key_cert_sign', 'crl_sign'])})
    tbs = x509.TbsCertificate({
        'version': 'v3', 'serial_number': serial, 'signature': algorithm,
        'issuer': issuer.subject,
        'validity': {'not_before': x509.Time({'utc_time': now - datetime.timedelta(days=30)}),
                     'not_after': x509.Time({'utc_time': now + datetime.timedelta(days=3650)})},
        'subject': x509.Name.build({'common_name': name}), 'subject_public_key_info': public_key,
        'extensions': exts})
    signature = pkcs1_15.new(key).sign(SHA256.new(tbs.dump())) if key else b'\x00' * 256
    whole = x509.Certificate({'tbs_certificate': tbs, 'signature_algorithm': algorithm,
                              'signature_value': signature})
    open(out + name.replace(' ', '_') + '.der', 'wb').write(whole.dump())


crldp = {'extn_id': 'crl_distribution_points', 'critical': False,
         'extn_value': [{'crl_issuer': directory(root.subject)}]}
certificate('dp good', 0x20, sub, sub_key, good.public_key, [crldp])
certificate('dp revoked', 0x21, sub, sub_key, good.public_key, [crldp])

this_update = now - datetime.timedelta(days=1)
entries = [
    {'user_certificate': 0x20, 'revocation_date': crl.Time({'utc_time': this_update})},
    {'user_certificate': 0x21, 'revocation_date': crl.Time({'utc_time': this_update}),
     'crl_entry_extensions': [{'extn_id': 'certificate_issuer', 'critical': True,
                               'extn_value': directory(sub.subject)}]},
]
tbs = crl.TbsCertList({
    'version': 'v2', 'signature': algorithm, 'issuer': root.subject,
    'this_update': crl.Time({'utc_time': this_update}),
    'next_update': crl.Time({'utc_time': now + datetime.timedelta(days=30)}),
    'revoked_certificates': entries,
    'crl_extensions': [akid(root), {'extn_id': 'crl_number', 'critical': False, 'extn_value': 1},
                       {'extn_id': 'issuing_distribution_point', 'critical': True,
                        'extn_value': {'indirect_crl': True}}]})
whole = crl.CertificateList({'tbs_cert_list': tbs, 'signature_algorithm': algorithm,
                             'signature': pkcs1_15.new(root_key).sign(SHA256.new(tbs.dump()))})
open(out + 'indirect_crl.der', 'wb').write(whole.dump())

# asn1crypto builds no key of an unknown algorithm: the DER is written out.
oid = core.ObjectIdentifier('1.3.6.1.4.1.55555.7').dump()
algorithm_id = b'\x30' + bytes([len(oid)]) + oid
bits = core.OctetBitString(b'\x01\x02\x03\x04').dump()
unknown_key = keys.PublicKeyInfo.load(b'\x30' + bytes([len(algorithm_id) + len(bits)]) + algorithm_id + bits)
certificate('unknown key CA', 0x30, root, root_key, unknown_key, [
    {'extn_id': 'key_identifier', 'critical': False, 'extn_value': b'\x55' * 20}], ca=True)
unknown_ca = x509.Certificate.load(open(out + 'unknown_key_CA.der', 'rb').read())
certificate('under unknown key', 0x31, unknown_ca, None, good.public_key, [])
)PY";

// The folder, empty when the fixtures cannot be made here.
inline const std::string& indirect_dir() {
  static const std::string dir = [] {
    const std::string src = fixture_dir();
    if (src.empty()) return std::string();
    const std::string d = src + "../x509_vfy_indirect/";
    const qz_test::file_lock lock(src + "../x509_vfy_indirect.lock");
    // Made again whenever the fixtures they come from are.
    std::error_code made_ec, sources_ec;
    const auto made = std::filesystem::last_write_time(d + "done", made_ec);
    const auto sources = std::filesystem::last_write_time(src + "done", sources_ec);
    if (!made_ec && !sources_ec && made >= sources) return d;
    const std::string generator = d + "generator.py";
    if (!run_quiet("rm -rf " + d + " && mkdir -p " + d)) return std::string();
    write_text(generator, indirect_generator);
    if (!run_quiet(std::string(python) + " -c \"" + qz_test::python_prelude + "exec(open('" + generator +
                   "').read())\" " + d + " " + src))
      return std::string();
    write_text(d + "done", "");
    return d;
  }();
  return dir;
}

inline owned<X509> indirect_cert(const std::string& name) {
  return cert_of(x509_test::read_bytes(indirect_dir() + name + ".der"));
}

}  // namespace x509_vfy_crl_test
