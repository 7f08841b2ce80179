// The Workspace Folder the interface benchmarks open: every member with 20 values of eight numbers,
// six texts, four dates and two durations, and a saved view that shows every column.
import path from 'node:path';
import { startQuorex } from '../../e2e/lib/quorex.mjs';
import { allColumnsView } from '../../e2e/lib/workspace.mjs';

export const PROPERTIES = 20;
const TIMEOUT = { timeout: Number(process.env.BENCH_TIMEOUT_MS ?? 120_000) };
// Eight numbers, six texts, four dates and two durations.
export const TYPES = ['number', 'number', 'number', 'number', 'number', 'number', 'number', 'number', 'text', 'text', 'text', 'text', 'text', 'text', 'date', 'date', 'date', 'date', 'time', 'time'];
export const propertyId = (i) => `7b000000-0000-4000-8000-${String(i + 1).padStart(12, '0')}`;
export const valueOf = (type, file, p) => {
	if (type === 'number') return { valueNumber: ((file * 7919 + p * 104729) % 100_003) + 0.5 };
	if (type === 'text') return { valueText: `t${p}-${file}` };
	if (type === 'date') return { valueDate: Date.UTC(2020, 0, 1) + ((file * 37 + p) % 2000) * 86_400_000 };
	return { valueNumber: 60 + ((file + p) % 36_000) };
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
		for (let p = 0; p < PROPERTIES; p++)
			await call(core, 'create_property_cmd', { workspacePath: folder, propertyId: propertyId(p), name: propertyId(p), displayName: `P${p}`, propertyType: TYPES[p], config: null });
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
	} finally {
		await context.close();
		await quorex.halt();
	}
}

