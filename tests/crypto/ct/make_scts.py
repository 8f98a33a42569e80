"""Writes the CT fixtures into the folder given: an issuer, a leaf
certificate, a pre-certificate and its final certificate with the embedded
SCT list, two logs (RSA and P-256) with a log list file, and SCTs in the
TLS encoding (scts.txt: name, then the hex of one SCT per line); the keys
of the leaf and of the issuer.

Usage: make_scts.py <folder> <now-in-seconds>"""
import base64
import struct
import sys

from asn1crypto import core, keys, x509
from Cryptodome.Hash import SHA256
from Cryptodome.PublicKey import ECC, RSA
from Cryptodome.Signature import DSS, pkcs1_15

POISON_OID = '1.3.6.1.4.1.11129.2.4.3'
EMBEDDED_SCTS_OID = '1.3.6.1.4.1.11129.2.4.2'

folder = sys.argv[1]
now_ms = int(sys.argv[2]) * 1000


def sha256(data):
    return SHA256.new(data).digest()


def ec_key():
    key = ECC.generate(curve='P-256')
    return key, key.public_key().export_key(format='DER')


def ec_sign(key, data):
    return DSS.new(key, 'fips-186-3', encoding='der').sign(SHA256.new(data))


def rsa_sign(key, data):
    return pkcs1_15.new(key).sign(SHA256.new(data))


def name(cn):
    return x509.Name.build({'common_name': cn})


def tbs(serial, subject, issuer, spki, extensions):
    return x509.TbsCertificate({
        'version': 'v3',
        'serial_number': serial,
        'signature': {'algorithm': 'sha256_ecdsa'},
        'issuer': issuer,
        'validity': {
            'not_before': x509.Time({'utc_time': core.UTCTime.load(b'\x17\x0d200101000000Z')}),
            'not_after': x509.Time({'utc_time': core.UTCTime.load(b'\x17\x0d400101000000Z')}),
        },
        'subject': subject,
        'subject_public_key_info': keys.PublicKeyInfo.load(spki),
        'extensions': extensions,
    })


def certificate(tbs_cert, ca_key):
    return x509.Certificate({
        'tbs_certificate': tbs_cert,
        'signature_algorithm': {'algorithm': 'sha256_ecdsa'},
        'signature_value': ec_sign(ca_key, tbs_cert.dump()),
    }).dump()


def extension(oid, critical, value_der):
    ext = x509.Extension({'extn_id': oid, 'critical': critical})
    ext['extn_value'] = core.ParsableOctetString(value_der)
    return ext


def basic(ca):
    return x509.Extension({'extn_id': 'basic_constraints', 'critical': True,
                           'extn_value': {'ca': ca}})


def write(file, data):
    with open(folder + '/' + file, 'wb') as f:
        f.write(data)


def der_entry(der):
    return struct.pack('>I', len(der))[1:] + der


def sct(log, timestamp, entry_type, entry, ext=b''):
    key, spki, sig_alg = log
    # Version, signature type, timestamp, entry type, the entry, then the
    # extensions with their length.
    data = struct.pack('>BBQH', 0, 0, timestamp, entry_type) + entry + struct.pack('>H', len(ext)) + ext
    sig = ec_sign(key, data) if sig_alg == 3 else rsa_sign(key, data)
    return (b'\x00' + sha256(spki) + struct.pack('>QH', timestamp, len(ext)) + ext +
            struct.pack('>BBH', 4, sig_alg, len(sig)) + sig)


def sct_list(scts):
    body = b''.join(struct.pack('>H', len(s)) + s for s in scts)
    return struct.pack('>H', len(body)) + body


ca_key, ca_spki = ec_key()
other_key, other_spki = ec_key()
leaf_key, leaf_spki = ec_key()
rsa_log_key = RSA.generate(2048)
rsa_log = (rsa_log_key, rsa_log_key.public_key().export_key(format='DER'), 1)
ec_log_key, ec_log_spki = ec_key()
ec_log = (ec_log_key, ec_log_spki, 3)

ca_name = name('CT Test CA')
ca = certificate(tbs(1, ca_name, ca_name, ca_spki, [basic(True)]), ca_key)
other_ca = certificate(tbs(2, name('Other CA'), name('Other CA'), other_spki, [basic(True)]),
                       other_key)
leaf = certificate(tbs(3, name('leaf.example'), ca_name, leaf_spki, [basic(False)]), ca_key)

# The pre-certificate and its final certificate share every field but the
# poison, which the final one has in place of the SCT list.
precert_tbs = tbs(4, name('precert.example'), ca_name, leaf_spki, [basic(False)])
precert_entry = sha256(ca_spki) + der_entry(precert_tbs.dump())
precert = certificate(
    tbs(4, name('precert.example'), ca_name, leaf_spki,
        [basic(False), extension(POISON_OID, True, b'\x05\x00')]), ca_key)
t = now_ms - 86400000
embedded = [sct(rsa_log, t, 1, precert_entry), sct(ec_log, t + 1, 1, precert_entry, b'\x01\x02')]
embedded_list = sct_list(embedded)
final_ext = extension(EMBEDDED_SCTS_OID, False, core.OctetString(embedded_list).dump())
final = certificate(
    tbs(4, name('precert.example'), ca_name, leaf_spki, [basic(False), final_ext]), ca_key)
both = certificate(
    tbs(5, name('both.example'), ca_name, leaf_spki,
        [basic(False), extension(POISON_OID, True, b'\x05\x00'), final_ext]), ca_key)

leaf_entry = der_entry(leaf)
scts = {
    'tls_rsa': sct(rsa_log, t, 0, leaf_entry),
    'tls_ec': sct(ec_log, t + 3, 0, leaf_entry),
    'tls_ec_ext': sct(ec_log, t + 2, 0, leaf_entry, b'\xaa\xbb\xcc'),
    # Within the five minutes of clock skew that a fresh context allows.
    'tls_ec_ahead': sct(ec_log, now_ms + 200000, 0, leaf_entry),
    'precert_rsa': embedded[0],
    'precert_ec': embedded[1],
    'opaque_v2': b'\x01' + bytes(range(40)),
}

for file, der in (('ca.der', ca), ('other_ca.der', other_ca), ('leaf.der', leaf),
                  ('precert.der', precert), ('final.der', final), ('both.der', both)):
    write(file, der)
write('scts.txt', ''.join('%s %s\n' % (k, v.hex()) for k, v in scts.items()).encode())
write('embedded_list.hex', embedded_list.hex().encode())

write('logs.cnf', ('enabled_logs = rsa_log, ec_log\n\n'
                   '[rsa_log]\ndescription = Test RSA log\nkey = %s\n\n'
                   '[ec_log]\ndescription = Test P-256 log\nkey = %s\n' %
                   (base64.b64encode(rsa_log[1]).decode(),
                    base64.b64encode(ec_log_spki).decode())).encode())

# The keys of the leaf (also the final certificate's) and of the issuer,
# for TLS handshakes that present them and responses the issuer signs.
write('leaf_key.der', leaf_key.export_key(format='DER'))
write('ca_key.der', ca_key.export_key(format='DER'))
