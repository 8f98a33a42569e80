"""Writes one OCSP response (DER) for a certificate, signed by its issuer
(RSA with PKCS#1 v1.5 or ECDSA, SHA-256), the responder named by key
hash and its certificate included; optionally with an SCT list in the single response's extension.

Usage: ocsp_response.py <issuer.der> <issuer-key.der> <subject.der>
                        <good|revoked|unknown> <out.der> [sct-list-hex]"""
import datetime
import sys

from asn1crypto import core, keys, ocsp, x509
from Cryptodome.Hash import SHA1, SHA256
from Cryptodome.PublicKey import ECC, RSA
from Cryptodome.Signature import DSS, pkcs1_15


def ec_key(der):
    # SEC1 or PKCS#8; certtool writes a leading zero octet in the scalar,
    # which the key importer refuses, so the key is built from its parts.
    try:
        info = keys.PrivateKeyInfo.load(der)
        ec = info['private_key'].parsed
        curve = info['private_key_algorithm']['parameters'].chosen.native
    except ValueError:
        ec = keys.ECPrivateKey.load(der)
        curve = ec['parameters'].chosen.native
    return ECC.construct(curve=curve, d=ec['private_key'].native)


def read(path):
    with open(path, 'rb') as f:
        return f.read()


issuer = x509.Certificate.load(read(sys.argv[1]))
key_der = read(sys.argv[2])
subject = x509.Certificate.load(read(sys.argv[3]))
status = sys.argv[4]
sct_list = bytes.fromhex(sys.argv[6]) if len(sys.argv) > 6 else None

now = datetime.datetime.now(datetime.timezone.utc).replace(microsecond=0)
# The public key's bits, without the BIT STRING's unused-bits octet.
key_hash = SHA1.new(
    issuer['tbs_certificate']['subject_public_key_info']['public_key'].contents[1:]).digest()

if status == 'good':
    cert_status = ocsp.CertStatus(name='good', value=core.Null())
elif status == 'revoked':
    cert_status = ocsp.CertStatus(name='revoked', value={
        'revocation_time': now - datetime.timedelta(days=2),
        'revocation_reason': 'key_compromise',
    })
else:
    cert_status = ocsp.CertStatus(name='unknown', value=core.Null())

single = {
    'cert_id': {
        'hash_algorithm': {'algorithm': 'sha1'},
        'issuer_name_hash': SHA1.new(issuer.subject.dump()).digest(),
        'issuer_key_hash': key_hash,
        'serial_number': subject.serial_number,
    },
    'cert_status': cert_status,
    'this_update': now - datetime.timedelta(hours=1),
    'next_update': now + datetime.timedelta(days=7),
}
if sct_list is not None:
    single['single_extensions'] = [{
        'extn_id': 'signed_certificate_timestamp_list',
        'critical': False,
        'extn_value': core.OctetString(sct_list),
    }]

data = ocsp.ResponseData({
    'version': 'v1',
    'responder_id': ocsp.ResponderId(name='by_key', value=key_hash),
    'produced_at': now,
    'responses': [single],
})
digest = SHA256.new(data.dump())
try:
    signature = pkcs1_15.new(RSA.import_key(key_der)).sign(digest)
    algorithm = 'sha256_rsa'
except ValueError:
    signature = DSS.new(ec_key(key_der), 'fips-186-3', encoding='der').sign(digest)
    algorithm = 'sha256_ecdsa'

basic = ocsp.BasicOCSPResponse({
    'tbs_response_data': data,
    'signature_algorithm': {'algorithm': algorithm},
    'signature': signature,
    # GnuTLS looks for the signer among these only.
    'certs': [issuer],
})
response = ocsp.OCSPResponse({
    'response_status': 'successful',
    'response_bytes': {'response_type': 'basic_ocsp_response', 'response': basic},
})
with open(sys.argv[5], 'wb') as f:
    f.write(response.dump())
