// Debian's Chromium, headless, driven by playwright-core (no browser of its own is downloaded).
// Each launch runs in a fresh temporary profile, which playwright makes and removes.
import { chromium } from 'playwright-core';

export const kChromium = process.env.GLIMPLAY_CHROMIUM ?? '/usr/bin/chromium';

export function launchBrowser() {
  return chromium.launch({
    executablePath: kChromium,
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
  });
}
