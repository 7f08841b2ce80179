// The right dock's File panel and Raw Metadata panel follow the selected file.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdir, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { callCore, sharedBrowser, sharedMainPage } from '../lib/page.mjs';
import { openInExplorerTab } from '../lib/explorer.mjs';

const browser = sharedBrowser();
// The tests read the same files; each sets the docks and loads the page again onto the folder.
const mainPage = sharedMainPage(browser);
const TIMEOUT = { timeout: 15_000 };

let dir;
before(async () => {
	dir = await mkdtemp(path.join(tmpdir(), 'quorex-e2e-file-panel-'));
	const ffmpeg = (...args) => execFileSync('ffmpeg', ['-y', '-loglevel', 'error', ...args], { stdio: 'ignore' });
	ffmpeg('-f', 'lavfi', '-i', 'testsrc=size=2000x1500', '-frames:v', '1', path.join(dir, 'photo.jpg'));
	// The tags a camera writes, as rationals: 28/5, 35/1, 1/250, and the sensitivity tag for ISO.
	execFileSync('exiftool', ['-overwrite_original', '-Make=Canon', '-Model=Canon EOS R5', '-FNumber=5.6', '-FocalLength=35',
		'-ExposureTime=1/250', '-ISO=200', path.join(dir, 'photo.jpg')], { stdio: 'ignore' });
	ffmpeg('-f', 'lavfi', '-i', 'sine=frequency=440:sample_rate=44100:duration=1', '-ac', '2', '-metadata', 'title=Tone', path.join(dir, 'tone.mp3'));
	ffmpeg('-f', 'lavfi', '-i', 'testsrc=size=320x240:duration=2', '-pix_fmt', 'yuv420p', path.join(dir, 'clip.mp4'));
	await writeFile(path.join(dir, 'main.rs'), Array.from({ length: 12 }, (_, i) => `// line ${i + 1}`).join('\n') + '\n');
	await mkdir(path.join(dir, 'sub'));
});
after(() => rm(dir, { recursive: true, force: true }));

/** The right dock holds the File panel above the Raw Metadata panel. */
async function showPanels(page) {
	const group = (id, type) => ({ id, modules: [{ id: `${id}-m`, type }], activeModuleId: `${id}-m` });
	const snapshot = {
		version: 9,
		config: {
			panels: {
				left: { position: 'left', arrangement: 'tabs', groups: [group('left-g', 'navigator')], size: 220, collapsed: false },
				right: { position: 'right', arrangement: 'split-v', groups: [group('file-g', 'preview'), group('raw-g', 'raw-metadata')], size: 420, collapsed: false },
				bottom: { position: 'bottom', arrangement: 'tabs', groups: [{ id: 'bottom-g', modules: [] }], size: 200, collapsed: true }
			}
		},
		moduleStates: {}
	};
	await callCore(page, 'set_dock_arrangement_cmd', { snapshotJson: JSON.stringify(snapshot) });
	await openInExplorerTab(page, dir, { viewMode: 'details' });
	await page.waitForSelector('[role="grid"] [role="row"][data-path]', TIMEOUT);
}

const select = (page, name) => page.locator(`[role="grid"] [role="row"][data-path$="/${name}"] .details__name-text`).click();
const rawModule = (page) => page.locator('[data-raw-metadata-module]');
const fieldValue = (page, key) => page.locator(`[data-metadata-panel="panel"] [data-page-property-id="${key}"] .metadata-block__value`);

async function waitForText(locator, expected, why) {
	const ok = await locator
		.first()
		.waitFor(TIMEOUT)
		.then(() => locator.first().evaluate((el, text) => new Promise((resolve) => {
			const check = () => el.textContent?.trim() === text && resolve(true);
			if (check()) return;
			new MutationObserver(check).observe(el, { childList: true, subtree: true, characterData: true });
			setTimeout(() => resolve(false), 15_000);
		}), expected))
		.catch(() => false);
	if (!ok) assert.fail(`expected "${expected}", saw "${await locator.first().textContent().catch(() => null)}"; ${why()}`);
}

test('the Raw Metadata panel lists a file’s raw keys in case-insensitive order and names what it cannot show', async () => {
	const { page, why } = await mainPage();
	await showPanels(page);
	await rawModule(page).getByText('No file selected').waitFor(TIMEOUT);
	assert.ok(await rawModule(page).getByText('Select a file to view Raw Metadata').isVisible());

	await select(page, 'photo.jpg');
	const rows = rawModule(page).locator('[data-raw-key]');
	await rows.first().waitFor(TIMEOUT).catch(() => assert.fail(`no raw rows for the JPEG; ${why()}`));
	const keys = await rows.evaluateAll((els) => els.map((el) => el.getAttribute('data-raw-key')));
	const core = await callCore(page, 'get_file_metadata_cmd', { path: path.join(dir, 'photo.jpg') });
	const collator = new Intl.Collator(undefined, { sensitivity: 'base' });
	// The entry's own times join the core's keys (a file system without birth times gives no "created").
	assert.deepEqual(keys, [...keys].sort(collator.compare), `not in case-insensitive order: ${keys}; ${why()}`);
	assert.deepEqual(
		keys.filter((k) => k !== 'created' && k !== 'modified'),
		Object.keys(core).sort(collator.compare),
		why()
	);
	assert.ok(keys.includes('modified') && keys.some((k) => /^[A-Z]/.test(k)), `mixed-case keys expected: ${keys}`);
	const width = await rawModule(page).locator('[data-raw-key="Width"] dd').textContent();
	assert.equal(width?.trim(), '2000');
	if (process.env.QUOREX_SCREENSHOT_DIR) await rawModule(page).screenshot({ path: path.join(process.env.QUOREX_SCREENSHOT_DIR, 'raw-metadata-jpeg.png') });

	await select(page, 'sub');
	await rawModule(page).getByText('Not a file').waitFor(TIMEOUT);
	assert.ok(await rawModule(page).getByText('Raw Metadata is available for files').isVisible());
});

test('a video shows Duration once, and "Show Less" stays in sight after "Show All"', async () => {
	const { page, why } = await mainPage({ viewport: { width: 1400, height: 700 } });
	await showPanels(page);
	const section = page.locator('[data-metadata-panel="panel"]');
	const durations = section.locator('[data-page-property-id="durationFormatted"]');

	await select(page, 'clip.mp4');
	await waitForText(fieldValue(page, 'durationFormatted'), '0:02', why);
	assert.equal(await durations.count(), 1, 'Duration is listed more than once');
	await section.getByRole('button', { name: 'Show All' }).click();
	await section.getByRole('button', { name: 'Show Less' }).waitFor(TIMEOUT);
	assert.equal(await durations.count(), 1, 'Duration is listed more than once with every field shown');
	await section.getByRole('button', { name: 'Show Less' }).click();

	// The photo's every field overflows the section; the button stays wholly inside what it shows.
	await select(page, 'photo.jpg');
	await waitForText(fieldValue(page, 'aperture'), 'f/5.6', why);
	await section.getByRole('button', { name: 'Show All' }).click();
	const less = section.getByRole('button', { name: 'Show Less' });
	await less.waitFor(TIMEOUT);
	const [button, box] = [await less.boundingBox(), await page.locator('.metadata-panel').first().boundingBox()];
	assert.ok(button.y >= box.y && button.y + button.height <= box.y + box.height, `"Show Less" at ${JSON.stringify(button)} outside ${JSON.stringify(box)}`);
	await less.click();
	await section.getByRole('button', { name: 'Show All' }).waitFor(TIMEOUT);
});

// Last: the date format it chooses stays in the shared program's config.toml.
test('the File panel shows a file’s metadata rows and a date format chosen in a field menu lands in config.toml', async () => {
	const { page, quorex, why } = await mainPage();
	await showPanels(page);

	await select(page, 'photo.jpg');
	await waitForText(fieldValue(page, 'dimensions'), '2000 × 1500', why);
	for (const [key, text] of [['aperture', 'f/5.6'], ['focalLength', '35mm'], ['exposureTime', '1/250'], ['iso', '200'], ['camera', 'Canon EOS R5']]) {
		await waitForText(fieldValue(page, key), text, why);
	}
	assert.match((await fieldValue(page, 'sizeFormatted').textContent()) ?? '', /^\d+(\.\d)? (B|KB|MB)$/);

	const modified = fieldValue(page, 'modified');
	const before = (await modified.textContent())?.trim();
	await page.locator('[data-metadata-panel="panel"] [data-page-property-id="modified"] .property-row__label button').click();
	await page.locator('.qrx-menu-row__description', { hasText: /^ISO date$/ }).click();
	await page.waitForFunction((el) => /^\d{4}-\d{2}-\d{2}$/.test(el.textContent.trim()), await modified.elementHandle(), TIMEOUT);
	assert.notEqual((await modified.textContent())?.trim(), before);
	const configFile = path.join(quorex.dirs.QUOREX_HOME, 'config.toml');
	let config = '';
	for (let i = 0; i < 50 && !/modified\s*=\s*"date-iso"/.test(config); i++) {
		await new Promise((r) => setTimeout(r, 100));
		config = await readFile(configFile, 'utf8').catch(() => '');
	}
	assert.match(config, /display_as_defaults/, config);
	assert.match(config, /modified\s*=\s*"date-iso"/, config);

	await select(page, 'main.rs');
	await waitForText(fieldValue(page, 'languageFormatted'), 'Rust', why);
	assert.equal((await fieldValue(page, 'lineCountFormatted').textContent())?.trim(), '12');

	// An audio file's fields are shown by its tag editor in place of the metadata block.
	await select(page, 'tone.mp3');
	const tag = (key) => page.locator(`[data-audio-tag-editor] #audio-tag-${key}`);
	await tag('title').waitFor(TIMEOUT);
	await page.waitForFunction(() => document.querySelector('[data-audio-tag-editor] #audio-tag-title')?.value === 'Tone', undefined, TIMEOUT);
	assert.equal(await tag('sampleRateFormatted').inputValue(), '44 kHz');
	assert.equal(await page.locator('[data-metadata-panel="panel"]').count(), 0, 'the audio tag editor stands in for the metadata block');

	await select(page, 'sub');
	await rawModule(page).getByText('Not a file').waitFor(TIMEOUT);
	assert.equal(await page.locator('[data-metadata-panel="panel"]').count(), 0, 'a folder shows no metadata block');
});
