// Key pairs the desktop test build is compiled with, derived from fixed labels
// so that nothing secret is kept: one checks owner-PIN recovery codes, the other
// signs update packages (minisign). Run as a script it prints a public key for
// CMake: `node testKeys.mjs recovery` or `node testKeys.mjs updater`.
import { createHash, createPrivateKey, createPublicKey, sign } from 'node:crypto';
import { fileURLToPath } from 'node:url';

const PKCS8_ED25519_PREFIX = Buffer.from('302e020100300506032b657004220420', 'hex');

function keyPair(label) {
  const seed = createHash('sha256').update(label).digest();
  const privateKey = createPrivateKey({ key: Buffer.concat([PKCS8_ED25519_PREFIX, seed]), format: 'der', type: 'pkcs8' });
  const publicKey = Buffer.from(createPublicKey(privateKey).export({ format: 'jwk' }).x, 'base64url');
  return { privateKey, publicKey };
}

const recovery = keyPair('zelvora desktop test recovery key');
const updater = keyPair('zelvora desktop test updater key');
const UPDATER_KEY_ID = Buffer.from('5a454c564f524131', 'hex');

/** The recovery public key as CMake takes it: 64 hexadecimal digits. */
export const RECOVERY_PUBLIC_KEY_HEX = recovery.publicKey.toString('hex');

/** A recovery code for `machine` setting `pin`, valid through `expiry` (YYYY-MM-DD). */
export function recoveryCode(machine, pin, expiry) {
  const message = Buffer.from(`recover|${machine}|${pin}|${expiry}`, 'utf8');
  return `${message.toString('base64url')}.${sign(null, message, recovery.privateKey).toString('base64url')}`;
}

/** The updater's setting: base64 of the minisign public-key file. */
export const UPDATER_PUBLIC_KEY_SETTING = Buffer.from(
  `untrusted comment: minisign public key 5A454C564F524131\n${Buffer.concat([Buffer.from('Ed'), UPDATER_KEY_ID, updater.publicKey]).toString('base64')}\n`,
).toString('base64');

/**
 * Base64 of a prehashed minisign signature file of `data`, as a release manifest
 * carries it; its trusted comment names the package's file and version, as the
 * program requires.
 */
export function minisignSignature(data, { fileName, version }) {
  const digest = createHash('blake2b512').update(data).digest();
  const signature = sign(null, digest, updater.privateKey);
  const trusted = `timestamp:1767225600\tfile:${fileName}\tversion:${version}`;
  const global = sign(null, Buffer.concat([signature, Buffer.from(trusted)]), updater.privateKey);
  const file =
    'untrusted comment: signature from minisign secret key\n' +
    `${Buffer.concat([Buffer.from('ED'), UPDATER_KEY_ID, signature]).toString('base64')}\n` +
    `trusted comment: ${trusted}\n${global.toString('base64')}\n`;
  return Buffer.from(file).toString('base64');
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const which = process.argv[2];
  if (which === 'recovery') console.log(RECOVERY_PUBLIC_KEY_HEX);
  else if (which === 'updater') console.log(UPDATER_PUBLIC_KEY_SETTING);
  else process.exit(2);
}
