// A first launch of the product in a browser, without an account service:
// onboarding, the handle, and the assistant's whole scripted conversation.
// The page's clock is Playwright's, so the assistant's waits are skipped.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import { launchBrowser, serveFolder, watchErrors } from './support/browser.mjs';

const root = fileURLToPath(new URL('../..', import.meta.url));
const shots = `${root}build/screenshots`;
let server;
let browser;

before(async () => {
  await mkdir(shots, { recursive: true });
  server = await serveFolder(`${root}dist`);
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  await server?.close();
});

const bubbles = (page) => page.locator('brimlet-chat .chat-bubble:not(.chat-typing)');
const lastAssistantText = (page) => page.locator('.chat-row.assistant .chat-bubble:not(.chat-typing)').last().innerText();

async function send(page, text) {
  await page.fill('brimlet-chat textarea', text);
  await page.press('brimlet-chat textarea', 'Enter');
}

// Waits until the conversation holds `count` messages.
async function waitForMessages(page, count) {
  await page.waitForFunction((n) => document.querySelectorAll('brimlet-chat .chat-bubble:not(.chat-typing)').length === n, count);
}

test('a first launch walks through onboarding into the whole conversation', async () => {
  const page = await browser.newPage({ viewport: { width: 1100, height: 750 }, locale: 'en-US' });
  const errors = watchErrors(page);
  await page.clock.install();
  await page.goto(`${server.url}/brimlet.html`);

  await page.getByRole('heading', { name: 'Welcome to brimlet' }).waitFor();
  await page.screenshot({ path: `${shots}/brimlet-onboarding-welcome.png` });
  await page.getByRole('button', { name: 'Get Started' }).click();
  const handle = page.getByPlaceholder('username');
  await handle.waitFor();
  assert.equal(await handle.evaluate((field) => field === document.activeElement), true);
  await handle.press('Enter');
  await page.getByText('Please enter your Instagram username').waitFor();
  await page.screenshot({ path: `${shots}/brimlet-onboarding-handle-error.png` });
  await handle.fill('@maker.lab');
  await page.waitForFunction(() => document.querySelector('input[placeholder=username]').value === 'maker.lab');
  await page.screenshot({ path: `${shots}/brimlet-onboarding-handle.png` });
  await handle.press('Enter');

  await page.locator('brimlet-chat').waitFor();
  assert.equal(await page.evaluate(() => localStorage.getItem('brimlet_instagram_id')), 'maker.lab');
  await page.clock.runFor(500);
  await waitForMessages(page, 1);
  assert.match(await lastAssistantText(page), /^Hey there! Welcome to brimlet\./);
  assert.equal(await page.locator('brimlet-chat textarea').getAttribute('placeholder'), '이름을 입력하세요...');

  await send(page, 'Min-jun');
  await page.clock.runFor(300);
  await waitForMessages(page, 3);
  assert.equal(await lastAssistantText(page), 'Nice to meet you, Min-jun! Let me analyze @maker.lab...');
  await page.locator('.chat-typing').waitFor();
  assert.equal(await page.locator('brimlet-chat textarea').isDisabled(), true);
  await page.screenshot({ path: `${shots}/brimlet-chat-analyzing.png` });

  await page.clock.runFor(2200);
  await waitForMessages(page, 4);
  assert.equal(await lastAssistantText(page), [
    '@maker.lab 분석 완료!', '', '**12,500** followers · **890** following',
    '주요 주제: AI & Technology, Photography, Content Creation', '', '어떤 주제로 트렌드 릴스를 찾아줄까요?',
  ].join('\n'));
  assert.deepEqual(await page.locator('.chat-option').allInnerTexts(),
    ['1. AI & Tech', '2. Photography', '3. Content Creation', '4. Lifestyle', '5. Business']);
  await page.screenshot({ path: `${shots}/brimlet-chat-topics.png` });

  await send(page, '6');
  await page.clock.runFor(500);
  await waitForMessages(page, 6);
  assert.equal(await lastAssistantText(page), 'Please select a number from 1 to 5, or type the topic name exactly.');

  await send(page, '2 please');
  await page.clock.runFor(300);
  await waitForMessages(page, 8);
  assert.equal(await lastAssistantText(page), '@maker.lab의 팔로잉 중 "Photography" 계정들을 분석 중...');
  await page.clock.runFor(2700);
  await waitForMessages(page, 9);
  assert.equal(await lastAssistantText(page), [
    'Min-jun님, "Photography" 트렌드 세팅 완료!', '', '**조사 방식:**',
    '팔로잉 중 Photography 계정 필터링 → 2차 팔로잉 분석 → 팔로워 대비 조회수 높은 릴스 추출', '',
    '"트렌드 보여줘"라고 말하면 바로 확인할 수 있어요!',
  ].join('\n'));

  await page.fill('brimlet-chat textarea', 'line one');
  await page.press('brimlet-chat textarea', 'Shift+Enter');
  await page.keyboard.type('line two');
  assert.equal(await page.locator('brimlet-chat textarea').inputValue(), 'line one\nline two');
  await page.press('brimlet-chat textarea', 'Enter');
  await page.clock.runFor(1000);
  await waitForMessages(page, 11);
  assert.equal(await bubbles(page).nth(9).innerText(), 'line one\nline two');
  assert.equal(await lastAssistantText(page), "I'm here to help! This feature will be connected to the AI backend soon.");
  await page.screenshot({ path: `${shots}/brimlet-chat-complete.png` });

  const list = page.locator('.chat-messages');
  await page.waitForFunction(() => {
    const node = document.querySelector('.chat-messages');
    return node.scrollTop + node.clientHeight >= node.scrollHeight - 2;
  });
  assert.ok(await list.evaluate((node) => node.scrollHeight > node.clientHeight));
  assert.deepEqual(errors, []);
  await page.close();
});
