// The Workspace Folder the interface benchmarks open: every member with 20 values of eight numbers,
// six texts, four dates, a select and a checkbox, and a saved view that shows every column.
import { existsSync } from 'node:fs';
import { cp, mkdir, mkdtemp, readFile, readdir, realpath, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { makeHomes, startQuorex } from '../../e2e/lib/quorex.mjs';
import { allColumnsView } from '../../e2e/lib/workspace.mjs';
import { benchFileName, makeFolder } from './ui_bench.mjs';

export const PROPERTIES = 20;
const TIMEOUT = { timeout: Number(process.env.BENCH_TIMEOUT_MS ?? 120_000) };
// Eight numbers, six texts, four dates, a select and a checkbox.
export const TYPES = ['number', 'number', 'number', 'number', 'number', 'number', 'number', 'number', 'text', 'text', 'text', 'text', 'text', 'text', 'date', 'date', 'date', 'date', 'select', 'boolean'];
// The select's options, by label; their ids are the core's, read back at set-up.
export const OPTIONS = ['Draft', 'Review', 'Done'];
const optionIds = [];
export const propertyId = (i) => `7b000000-0000-4000-8000-${String(i + 1).padStart(12, '0')}`;
export const valueOf = (type, file, p) => {
	if (type === 'number') return { valueNumber: ((file * 7919 + p * 104729) % 100_003) + 0.5 };
	if (type === 'text') return { valueText: `t${p}-${file}` };
	if (type === 'date') return { valueDate: Date.UTC(2020, 0, 1) + ((file * 37 + p) % 2000) * 86_400_000 };
	// The editor stores a Select's option id as the value's text.
	if (type === 'select') return { valueText: optionIds[file % OPTIONS.length] };
	return { valueBoolean: file % 3 === 0 };
};

export async function call(core, name, args) {
	const r = await core(name, args);
	if (!r.ok) throw new Error(`${name}: ${JSON.stringify(r.value)}`);
	return r.value;
}

/** Makes the folder a Workspace Folder with every member's 20 values and a view showing all columns. */
export async function makeWorkspace(browser, dirs, folder, names) {
	const quorex = await startQuorex([], { dirs });
	const context = await browser.newContext();
	try {
		// The interface's start-up readies the stores the commands need.
		const page = await context.newPage();
		await page.goto(quorex.url);
		await page.waitForSelector('[data-center-tab]', TIMEOUT);
		// The page holds the session; the set-up calls from here with its cookie.
		const cookie = (await context.cookies(quorex.origin)).map((c) => `${c.name}=${c.value}`).join('; ');
		const core = async (name, args) => {
			const res = await fetch(`${quorex.origin}/ipc/${name}`, { method: 'POST', headers: { 'Content-Type': 'application/json', Cookie: cookie }, body: JSON.stringify(args) });
			const text = await res.text();
			return { ok: res.ok, value: text === '' ? null : JSON.parse(text) };
		};
		await call(core, 'init_workspace_cmd', { path: folder, name: 'Bench' });
		await call(core, 'reconcile_workspace_cmd', { path: folder, allowHashRecovery: false });
		for (let p = 0; p < PROPERTIES; p++) {
			const config = TYPES[p] === 'select' ? { options: [] } : null;
			await call(core, 'create_property_cmd', { workspacePath: folder, propertyId: propertyId(p), name: propertyId(p), displayName: `P${p}`, propertyType: TYPES[p], config });
			if (TYPES[p] !== 'select') continue;
			optionIds.length = 0;
			for (const value of OPTIONS) optionIds.push((await call(core, 'add_property_option_cmd', { workspacePath: folder, propertyId: propertyId(p), value })).id);
		}
		let next = 0;
		const worker = async () => {
			while (next < names.length) {
				const i = next++;
				const filename = names[i];
				const mutations = TYPES.map((type, p) => ({ propertyId: propertyId(p), value: valueOf(type, i, p) }));
				await call(core, 'set_file_property_values_atomic_cmd', { workspacePath: folder, filePath: path.join(folder, filename), filename, mutations });
			}
		};
		await Promise.all(Array.from({ length: 8 }, worker));
		await call(core, 'save_workspace_view_cmd', {
			path: folder,
			view: allColumnsView(['name', ...TYPES.map((_, p) => `prop_${propertyId(p)}`)], { nameWidth: 220, width: 90 })
		});
	} catch (error) {
		console.error(`the program's last words:\n${quorex.stderr()}`);
		throw error;
	} finally {
		await context.close();
		await quorex.halt();
	}
}


/**
 * The homes as they are now, kept under `pristine`, and a function that puts them back so: each run
 * then starts without the tabs, sorts and views an earlier run left in its session.
 */
async function keptHomes(dirs, pristine) {
	if (!existsSync(pristine)) {
		await mkdir(pristine, { recursive: true });
		for (const [name, dir] of Object.entries(dirs)) await cp(dir, path.join(pristine, name), { recursive: true });
	}
	return async () => {
		for (const [name, dir] of Object.entries(dirs)) {
			for (const entry of await readdir(dir)) await rm(path.join(dir, entry), { recursive: true, force: true });
			await cp(path.join(pristine, name), dir, { recursive: true });
		}
	};
}

/**
 * Fresh homes and a Workspace Folder of `count` members made by `makeWorkspace`, then `more`.
 * With BENCH_KEEP=<folder> both are made there once, under `label`, and the next runs reuse them;
 * `remove()` then leaves them. `freshHomes()` puts the homes back as the set-up left them.
 */
export async function preparedWorkspace(browser, label, count, more = async () => {}) {
	const kept = process.env.BENCH_KEEP ? path.resolve(process.env.BENCH_KEEP, `${label}-${count}`) : null;
	const names = Array.from({ length: count }, (_, i) => benchFileName(i));
	const record = kept && path.join(kept, 'ready.json');
	if (record && existsSync(record)) {
		const { dirs, folder } = JSON.parse(await readFile(record, 'utf8'));
		return { dirs, folder, names, setUpSeconds: null, remove: async () => {}, freshHomes: await keptHomes(dirs, path.join(kept, 'pristine')) };
	}
	if (kept) await mkdir(kept, { recursive: true });
	const root = kept ?? (await mkdtemp(path.join(tmpdir(), `quorex-${label}-`)));
	const dirs = await makeHomes(await mkdtemp(path.join(root, 'homes-')));
	const made = await makeFolder(count, label);
	const folder = await realpath(made.folder);
	const t0 = Date.now();
	await makeWorkspace(browser, dirs, folder, names);
	await more(dirs, folder, names);
	const setUpSeconds = (Date.now() - t0) / 1000;
	const freshHomes = await keptHomes(dirs, path.join(root, 'pristine'));
	if (record) await writeFile(record, JSON.stringify({ dirs, folder }));
	const remove = async () => {
		if (kept) return;
		await rm(folder, { recursive: true, force: true });
		await rm(root, { recursive: true, force: true });
	};
	return { dirs, folder, names, setUpSeconds, remove, freshHomes };
}
