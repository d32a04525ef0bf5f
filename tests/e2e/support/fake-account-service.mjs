// A fake of the hosted account service for the browser tests: the part of
// its REST interface that the product's client uses. OAuth authorisation
// (answered at once for the user chosen by the test), the user endpoint,
// token refresh, sign-out, and the `user_profiles` table with select by id
// and upsert with merge. Tokens are HS256 JWTs signed with a per-run key;
// table rows are only visible to their own user, as the real project's
// row-level policies make them.
import { createServer } from 'node:http';
import { createHmac, randomBytes, randomUUID, timingSafeEqual } from 'node:crypto';

const base64url = (value) => Buffer.from(value).toString('base64url');

function cors(response) {
  response.setHeader('access-control-allow-origin', '*');
  response.setHeader('access-control-allow-headers', '*');
  response.setHeader('access-control-allow-methods', 'GET, POST, PATCH, DELETE, OPTIONS');
  response.setHeader('access-control-expose-headers', '*');
}

function send(response, status, body) {
  response.writeHead(status, { 'content-type': 'application/json' });
  response.end(body === undefined ? '' : JSON.stringify(body));
}

async function readBody(request) {
  const chunks = [];
  for await (const chunk of request) chunks.push(chunk);
  const text = Buffer.concat(chunks).toString('utf8');
  return text ? JSON.parse(text) : null;
}

export async function startFakeAccountService() {
  const secret = randomBytes(32);
  const users = new Map();
  const refreshTokens = new Map(); // token -> { userId, sessionId, revoked }
  const revokedSessions = new Set();
  const profiles = new Map();
  const authorizeRequests = [];
  const requests = [];
  let nextSignIn = null;

  const sign = (payload) => {
    const head = base64url(JSON.stringify({ alg: 'HS256', typ: 'JWT' }));
    const body = base64url(JSON.stringify(payload));
    const signature = createHmac('sha256', secret).update(`${head}.${body}`).digest('base64url');
    return `${head}.${body}.${signature}`;
  };
  const verify = (token) => {
    const [head, body, signature] = String(token ?? '').split('.');
    if (!signature) return null;
    const expected = createHmac('sha256', secret).update(`${head}.${body}`).digest();
    const given = Buffer.from(signature, 'base64url');
    if (given.length !== expected.length || !timingSafeEqual(given, expected)) return null;
    return JSON.parse(Buffer.from(body, 'base64url').toString('utf8'));
  };
  const anonKey = sign({ iss: 'fake-account-service', role: 'anon', iat: 0 });

  const issueSession = (userId, { expiresIn = 3600, sessionId = randomUUID() } = {}) => {
    const user = users.get(userId);
    const now = Math.floor(Date.now() / 1000);
    const accessToken = sign({ sub: userId, email: user.email, role: 'authenticated', aud: 'authenticated',
      session_id: sessionId, iat: now, exp: now + expiresIn });
    const refreshToken = randomBytes(16).toString('hex');
    refreshTokens.set(refreshToken, { userId, sessionId, revoked: false });
    return { access_token: accessToken, refresh_token: refreshToken, token_type: 'bearer', expires_in: expiresIn,
      expires_at: now + expiresIn, user };
  };

  // The signed-in user of a request, or an error answer.
  const caller = (request) => {
    const claims = verify((request.headers.authorization ?? '').replace(/^Bearer /, ''));
    if (!claims?.sub) return { status: 401, body: { code: 401, error_code: 'bad_jwt', msg: 'invalid JWT: unable to parse or verify signature' } };
    if (claims.exp * 1000 <= Date.now()) return { status: 403, body: { code: 403, error_code: 'bad_jwt', msg: 'invalid JWT: token is expired' } };
    if (revokedSessions.has(claims.session_id)) {
      return { status: 403, body: { code: 403, error_code: 'session_not_found', msg: 'Session from session_id claim in JWT does not exist' } };
    }
    return { userId: claims.sub };
  };

  const handleAuthorize = (url, response) => {
    const query = Object.fromEntries(url.searchParams);
    authorizeRequests.push(query);
    if (query.provider !== 'google' || !query.redirect_to || !nextSignIn) {
      send(response, 400, { code: 400, error_code: 'validation_failed', msg: 'Unsupported provider or no test user' });
      return;
    }
    const session = issueSession(nextSignIn);
    const fragment = new URLSearchParams({ access_token: session.access_token, expires_at: String(session.expires_at),
      expires_in: String(session.expires_in), refresh_token: session.refresh_token, token_type: 'bearer' });
    response.writeHead(302, { location: `${query.redirect_to}#${fragment}` });
    response.end();
  };

  const handleRefresh = (body, response) => {
    const entry = refreshTokens.get(body?.refresh_token);
    if (!entry || entry.revoked || revokedSessions.has(entry.sessionId)) {
      send(response, 400, { code: 400, error_code: 'refresh_token_not_found', msg: 'Invalid Refresh Token: Refresh Token Not Found' });
      return;
    }
    entry.revoked = true;
    send(response, 200, issueSession(entry.userId, { sessionId: entry.sessionId }));
  };

  const handleProfiles = async (request, url, response) => {
    const who = caller(request);
    if (!who.userId) { send(response, 401, { code: 'PGRST301', message: who.body.msg }); return; }
    if (request.method === 'GET') {
      const wanted = (url.searchParams.get('id') ?? '').replace(/^eq\./, '');
      const rows = wanted === who.userId && profiles.has(wanted) ? [profiles.get(wanted)] : [];
      if ((request.headers.accept ?? '').includes('application/vnd.pgrst.object+json')) {
        if (rows.length !== 1) {
          send(response, 406, { code: 'PGRST116', details: `The result contains ${rows.length} rows`, hint: null,
            message: 'JSON object requested, multiple (or no) rows returned' });
          return;
        }
        send(response, 200, rows[0]);
        return;
      }
      send(response, 200, rows);
      return;
    }
    if (request.method === 'POST') {
      const body = await readBody(request);
      const rows = Array.isArray(body) ? body : [body];
      const merge = (request.headers.prefer ?? '').includes('resolution=merge-duplicates');
      for (const row of rows) {
        if (row?.id !== who.userId) {
          send(response, 403, { code: '42501', message: 'new row violates row-level security policy for table "user_profiles"' });
          return;
        }
        if (profiles.has(row.id) && !merge) {
          send(response, 409, { code: '23505', message: 'duplicate key value violates unique constraint "user_profiles_pkey"' });
          return;
        }
      }
      for (const row of rows) profiles.set(row.id, { ...(profiles.get(row.id) ?? {}), ...row });
      send(response, 201);
      return;
    }
    send(response, 405, { message: 'method not allowed' });
  };

  const server = createServer(async (request, response) => {
    cors(response);
    const url = new URL(request.url, 'http://fake');
    requests.push(`${request.method} ${url.pathname}`);
    try {
      if (request.method === 'OPTIONS') { response.writeHead(204).end(); return; }
      if (request.headers.apikey !== anonKey && url.pathname !== '/auth/v1/authorize') {
        send(response, 401, { message: 'Invalid API key' });
        return;
      }
      if (url.pathname === '/auth/v1/authorize') { handleAuthorize(url, response); return; }
      if (url.pathname === '/auth/v1/user' && request.method === 'GET') {
        const who = caller(request);
        if (!who.userId) { send(response, who.status, who.body); return; }
        send(response, 200, users.get(who.userId));
        return;
      }
      if (url.pathname === '/auth/v1/token' && url.searchParams.get('grant_type') === 'refresh_token') {
        handleRefresh(await readBody(request), response);
        return;
      }
      if (url.pathname === '/auth/v1/logout') {
        const claims = verify((request.headers.authorization ?? '').replace(/^Bearer /, ''));
        if (claims?.session_id) revokedSessions.add(claims.session_id);
        response.writeHead(204).end();
        return;
      }
      if (url.pathname === '/rest/v1/user_profiles') { await handleProfiles(request, url, response); return; }
      send(response, 404, { message: 'not found' });
    } catch (error) {
      send(response, 500, { message: String(error) });
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const serviceUrl = `http://127.0.0.1:${server.address().port}`;

  return {
    url: serviceUrl,
    anonKey,
    // The client keeps its session under this local-storage key.
    storageKey: 'sb-127-auth-token',
    profiles,
    authorizeRequests,
    requests,
    addUser({ id = randomUUID(), email = 'creator@example.test', fullName } = {}) {
      const now = new Date().toISOString();
      users.set(id, { id, aud: 'authenticated', role: 'authenticated', email, app_metadata: { provider: 'google' },
        user_metadata: fullName ? { full_name: fullName } : {}, created_at: now, updated_at: now });
      return id;
    },
    issueSession,
    // The next authorisation signs this user in.
    signInNextAs(userId) { nextSignIn = userId; },
    // Ends every session of the user: tokens stop working, refreshes fail.
    revokeSessions(userId) {
      for (const entry of refreshTokens.values()) {
        if (entry.userId === userId) { entry.revoked = true; revokedSessions.add(entry.sessionId); }
      }
    },
    close: () => new Promise((resolve) => { server.closeAllConnections?.(); server.close(resolve); }),
  };
}

// Points the product in every page of `context` at `service` (the product
// reads window.__BRIMLET_ACCOUNT_SERVICE__ when present).
export async function useAccountService(context, service) {
  await context.addInitScript(({ url, anonKey }) => {
    window.__BRIMLET_ACCOUNT_SERVICE__ = { url, anonKey };
  }, { url: service.url, anonKey: service.anonKey });
}

// Stores `session` where the client keeps it, once per browsing context, as
// an earlier launch of the product would have left it.
export async function storeSession(context, service, session) {
  await context.addInitScript(({ key, value }) => {
    if (sessionStorage.getItem('test-session-stored')) return;
    sessionStorage.setItem('test-session-stored', '1');
    localStorage.setItem(key, value);
  }, { key: service.storageKey, value: JSON.stringify(session) });
}
