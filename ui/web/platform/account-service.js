// The account service's JavaScript clients (auth and table store), as the
// product's C++ reaches them through Module.brimletAccountService. Every
// answer goes back through Module.accountDone(id, resultJson, errorText);
// auth-state changes through Module.accountAuthEvent(id, event, sessionJson).
//
// Settings come from the build (ui/src/config). A page may point the product
// at another project before the module starts by setting
//   window.__BRIMLET_ACCOUNT_SERVICE__ = { url: 'http://127.0.0.1:PORT', anonKey: '...' }
// The browser tests do this to use their fake service; it is read only when
// present and never carries anything secret (the anonymous key is public).
import { AuthClient } from '@supabase/auth-js';
import { PostgrestClient } from '@supabase/postgrest-js';

const errorText = (error) => (error && error.message) || String(error) || 'error';

// Only what the product reads of a session: the tokens stay in the client.
const userRecord = (user) => (user ? { id: user.id, email: user.email ?? '', user_metadata: user.user_metadata ?? {} } : null);
const sessionRecord = (session) => (session ? { user: userRecord(session.user) } : null);

function chooseSettings(url, anonKey) {
  const override = globalThis.__BRIMLET_ACCOUNT_SERVICE__;
  if (override && typeof override.url === 'string' && typeof override.anonKey === 'string') {
    return { url: override.url, anonKey: override.anonKey };
  }
  return { url, anonKey };
}

function createClients({ url, anonKey }) {
  const base = url.replace(/\/+$/, '');
  const reference = new URL(base).hostname.split('.')[0];
  const auth = new AuthClient({
    url: `${base}/auth/v1`,
    headers: { apikey: anonKey, Authorization: `Bearer ${anonKey}` },
    storageKey: `sb-${reference}-auth-token`,
    autoRefreshToken: true,
    persistSession: true,
    detectSessionInUrl: true,
    flowType: 'implicit',
  });
  // Table requests carry the signed-in user's token, else the anonymous key.
  const authorizedFetch = async (input, init = {}) => {
    const { data } = await auth.getSession();
    const headers = new Headers(init.headers);
    headers.set('apikey', anonKey);
    headers.set('Authorization', `Bearer ${data.session?.access_token ?? anonKey}`);
    return fetch(input, { ...init, headers });
  };
  const rest = new PostgrestClient(`${base}/rest/v1`, { headers: { apikey: anonKey }, fetch: authorizedFetch });
  return { auth, rest };
}

export function createAccountService() {
  let module = null;
  let clients = null;
  const subscriptions = new Map();

  // Runs `work` and reports its value or its error.
  const answer = (id, work) => {
    Promise.resolve().then(work)
      .then((value) => module.accountDone(id, JSON.stringify(value ?? null), ''))
      .catch((error) => module.accountDone(id, '', errorText(error)));
  };
  const unwrap = ({ data, error }) => {
    if (error) throw error;
    return data;
  };

  return {
    attach(instance) { module = instance; },

    configure(url, anonKey) {
      if (clients) return true;
      const settings = chooseSettings(url, anonKey);
      if (!settings.url || !settings.anonKey) return false;
      try {
        clients = createClients(settings);
      } catch (error) {
        console.error('[account] cannot use the account service settings:', errorText(error));
        return false;
      }
      return true;
    },

    signInWithOAuth(id, provider, redirectTo, queryParamsJson, navigate) {
      answer(id, async () => {
        const data = unwrap(await clients.auth.signInWithOAuth({
          provider,
          options: { redirectTo, queryParams: JSON.parse(queryParamsJson), skipBrowserRedirect: !navigate },
        }));
        return data.url;
      });
    },
    setSession(id, accessToken, refreshToken) {
      answer(id, async () => {
        unwrap(await clients.auth.setSession({ access_token: accessToken, refresh_token: refreshToken }));
        return null;
      });
    },
    getSession(id) {
      answer(id, async () => sessionRecord(unwrap(await clients.auth.getSession()).session));
    },
    // No session, or a refused one, reads as no user.
    getUser(id) {
      answer(id, async () => {
        const { data, error } = await clients.auth.getUser();
        return error ? null : userRecord(data.user);
      });
    },
    subscribe(id) {
      const { data } = clients.auth.onAuthStateChange((event, session) => {
        // Outside the client's lock: the product reads the session back.
        setTimeout(() => module.accountAuthEvent(id, event, JSON.stringify(sessionRecord(session))), 0);
      });
      subscriptions.set(id, data.subscription);
    },
    unsubscribe(id) {
      subscriptions.get(id)?.unsubscribe();
      subscriptions.delete(id);
    },
    selectProfile(id, userId) {
      answer(id, async () => unwrap(await clients.rest.from('user_profiles').select('*').eq('id', userId).single()));
    },
    upsertProfile(id, rowJson) {
      answer(id, async () => {
        unwrap(await clients.rest.from('user_profiles').upsert(JSON.parse(rowJson)));
        return null;
      });
    },
  };
}
