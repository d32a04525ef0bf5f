// Credentials the browser keeps for the page: Ed25519 keys and an AES-GCM
// key created non-extractable and kept as CryptoKey objects in IndexedDB,
// so script can use them but never read them back; and text sealed with
// that AES-GCM key. Every operation rejects when there is no IndexedDB.
const DATABASE = 'brimlet-credentials';
const SIGNING_KEYS = 'signing-keys';
const SEALING_KEYS = 'sealing-keys';
const SEALED = 'sealed';

// PKCS#8 wrapping of a raw Ed25519 seed, as WebCrypto imports it.
const PKCS8_PREFIX = Uint8Array.from([0x30, 0x2e, 0x02, 0x01, 0x00, 0x30, 0x05, 0x06, 0x03, 0x2b, 0x65, 0x70, 0x04, 0x22, 0x04, 0x20]);

export function pkcs8OfSeed(seed) {
  const pkcs8 = new Uint8Array(48);
  pkcs8.set(PKCS8_PREFIX);
  pkcs8.set(seed, 16);
  return pkcs8;
}

function openDatabase() {
  return new Promise((resolve, reject) => {
    if (!globalThis.indexedDB) { reject(new Error('no IndexedDB')); return; }
    const request = indexedDB.open(DATABASE, 1);
    request.onupgradeneeded = () => {
      for (const store of [SIGNING_KEYS, SEALING_KEYS, SEALED]) request.result.createObjectStore(store);
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error ?? new Error('IndexedDB refused'));
  });
}

export function createKeyStore() {
  let database = null;
  let sealingKey = null;
  // A failed open is forgotten, so a later call may try again.
  const db = () => (database ??= openDatabase().catch((error) => { database = null; throw error; }));

  const run = async (store, mode, action) => {
    const connection = await db();
    return new Promise((resolve, reject) => {
      const transaction = connection.transaction(store, mode);
      const request = action(transaction.objectStore(store));
      transaction.oncomplete = () => resolve(request.result);
      transaction.onerror = transaction.onabort = () => reject(transaction.error ?? new Error('IndexedDB transaction failed'));
    });
  };
  const get = (store, name) => run(store, 'readonly', (objects) => objects.get(name));
  const put = (store, name, value) => run(store, 'readwrite', (objects) => objects.put(value, name));
  const remove = (store, name) => run(store, 'readwrite', (objects) => objects.delete(name));

  const rawPublicKey = async (publicKey) => new Uint8Array(await crypto.subtle.exportKey('raw', publicKey));
  const keep = async (name, privateKey, publicKey) => {
    await put(SIGNING_KEYS, name, { privateKey, publicKey });
    return rawPublicKey(publicKey);
  };

  // One AES-GCM key per origin; when two pages race to make it, the first
  // one stored wins and both use it.
  const makeSealingKey = async () => {
    const existing = await get(SEALING_KEYS, 'default');
    if (existing) return existing;
    const key = await crypto.subtle.generateKey({ name: 'AES-GCM', length: 256 }, false, ['encrypt', 'decrypt']);
    try {
      await run(SEALING_KEYS, 'readwrite', (objects) => objects.add(key, 'default'));
      return key;
    } catch {
      return get(SEALING_KEYS, 'default');
    }
  };
  const theSealingKey = () => (sealingKey ??= makeSealingKey().catch((error) => { sealingKey = null; throw error; }));
  // The name is authenticated with the text, so a sealed record moved to
  // another name does not open.
  const nameBytes = (name) => new TextEncoder().encode(name);

  return {
    async generate(name) {
      const pair = await crypto.subtle.generateKey({ name: 'Ed25519' }, false, ['sign', 'verify']);
      return keep(name, pair.privateKey, pair.publicKey);
    },
    async importSeed(name, seed) {
      // The public half comes from a throw-away extractable copy that never
      // leaves this function; the kept private key is not extractable.
      const extractable = await crypto.subtle.importKey('pkcs8', pkcs8OfSeed(seed), { name: 'Ed25519' }, true, ['sign']);
      const jwk = await crypto.subtle.exportKey('jwk', extractable);
      const publicKey = await crypto.subtle.importKey('jwk', { kty: 'OKP', crv: 'Ed25519', x: jwk.x }, { name: 'Ed25519' }, true, ['verify']);
      const privateKey = await crypto.subtle.importKey('pkcs8', pkcs8OfSeed(seed), { name: 'Ed25519' }, false, ['sign']);
      return keep(name, privateKey, publicKey);
    },
    async publicKey(name) {
      const record = await get(SIGNING_KEYS, name);
      return record ? rawPublicKey(record.publicKey) : null;
    },
    async sign(name, message) {
      const record = await get(SIGNING_KEYS, name);
      if (!record) throw new Error(`no stored key ${name}`);
      return new Uint8Array(await crypto.subtle.sign({ name: 'Ed25519' }, record.privateKey, message));
    },
    deleteKey: (name) => remove(SIGNING_KEYS, name),

    async sealedGet(name) {
      const record = await get(SEALED, name);
      if (!record) return null;
      const key = await theSealingKey();
      try {
        const plain = await crypto.subtle.decrypt({ name: 'AES-GCM', iv: record.iv, additionalData: nameBytes(name) }, key, record.data);
        return new TextDecoder().decode(plain);
      } catch {
        // Sealed with a key that is gone: as good as absent, and the next
        // write replaces it.
        return null;
      }
    },
    async sealedSet(name, value) {
      const key = await theSealingKey();
      const iv = crypto.getRandomValues(new Uint8Array(12));
      const data = await crypto.subtle.encrypt({ name: 'AES-GCM', iv, additionalData: nameBytes(name) }, key, new TextEncoder().encode(value));
      await put(SEALED, name, { iv, data });
    },
    sealedDelete: (name) => remove(SEALED, name),
  };
}
