// Starts the browser tests' fake account service for the shell tests and
// writes what they need (its address, key and one user's fresh tokens) as
// JSON to the file named by the first argument. Runs until killed.
import { writeFile } from 'node:fs/promises';
import { startFakeAccountService } from '../e2e/support/fake-account-service.mjs';

const service = await startFakeAccountService();
const user = service.addUser({ fullName: 'Desktop Tester' });
const session = service.issueSession(user);
await writeFile(process.argv[2], JSON.stringify({
  url: service.url, anonKey: service.anonKey, accessToken: session.access_token, refreshToken: session.refresh_token,
}));
const stop = async () => { await service.close(); process.exit(0); };
process.on('SIGTERM', stop);
process.on('SIGINT', stop);
