import { cleanup, render } from '@testing-library/svelte';
import { tick } from 'svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { helpById, setWindowHelpMode } from './help-attachment';
import { HelpMode } from './help-mode.svelte';
import { createHelpManager } from './help-mode-setup';
import { getHelpSpotRecords } from './load-help-spots';
import type { HelpSpotContent } from './types';
import { helpById as kitHelpById, setHelpRegistry } from 'brenmoor-ui';
import TitledSpot from './testing/TitledSpot.svelte';

afterEach(() => {
	cleanup();
	setWindowHelpMode(null);
	setHelpRegistry(null);
});

const onScreen = () => ({ connected: true, display: 'block', visibility: 'visible', opacity: '1', box: { top: 1, left: 1, bottom: 11, right: 11, width: 10, height: 10 } });

/** The window's help mode with its manager in. */
async function loadedHelp() {
	const mode = new HelpMode(async () => createHelpManager({ measure: onScreen }));
	setWindowHelpMode(mode);
	return { mode, help: await mode.load() };
}

describe('help spots from the catalogue', () => {
	it('holds the eleven spots, without slugs, placements or targets', () => {
		const records = getHelpSpotRecords();
		expect(records).toHaveLength(11);
		expect(records.some((r) => r.content.docSlug || r.content.popoverPlacement || r.tourTargetId)).toBe(false);
	});

	it('every id mounts, marks its element while attached, and unmarks it after', async () => {
		const { help } = await loadedHelp();
		help.activate();
		const detach = getHelpSpotRecords().map((r) => {
			const el = document.createElement('div');
			document.body.append(el);
			const cleanup = helpById(r.id)(el);
			expect(el.hasAttribute('data-help-spot')).toBe(true);
			return () => {
				if (typeof cleanup === 'function') cleanup();
				expect(el.hasAttribute('data-help-spot')).toBe(false);
			};
		});
		expect(help.visibleSpots).toHaveLength(11);
		for (const d of detach) d();
		expect(help.visibleSpots).toHaveLength(0);
		help.deactivate();
	});

	// The window's own attachment and the interface kit's, which reaches the manager through the shell's registry.
	it.each([
		{ form: 'window', attach: (id: string) => helpById(id) },
		{ form: 'interface kit', attach: (id: string) => kitHelpById(id) }
	])('spots attached by the $form form keep their registration through help mode and get their titles back after it', async ({ attach }) => {
		const { mode, help } = await loadedHelp();
		setHelpRegistry({ register: (element, content) => mode.register(element, content as HelpSpotContent), registerById: (element, id) => mode.register(element, id) });
		const register = vi.spyOn(help, 'register');
		const spots = [
			{ id: 'center-tab-group.new-tab', title: 'New Tab (Ctrl+T)' },
			{ id: 'preview-toolbar', title: 'File actions' }
		].map(({ id, title }) => ({ title, button: render(TitledSpot, { attach: attach(id), title }).container.querySelector('button')! }));
		help.activate();
		await tick();
		expect(spots.map((s) => s.button.getAttribute('title'))).toEqual([null, null]);
		help.deactivate();
		await tick();
		expect(spots.map((s) => s.button.getAttribute('title'))).toEqual(spots.map((s) => s.title));
		expect(register).toHaveBeenCalledTimes(2);
	});

	it('an unknown id fails at mount once the catalogue is in, and is reported when it comes in later', async () => {
		const early = document.createElement('div');
		const mode = new HelpMode(async () => createHelpManager({ measure: onScreen }));
		setWindowHelpMode(mode);
		helpById('no.such.spot')(early);
		helpById('module-tabs')(early);
		const reported = vi.spyOn(console, 'error').mockImplementation(() => {});
		await mode.load();
		expect(reported.mock.calls.map(([err]) => String(err))).toEqual(['Error: Unknown help spot: no.such.spot']);
		reported.mockRestore();
		expect(early.hasAttribute('data-help-spot')).toBe(true);
		expect(() => helpById('no.such.spot')(document.createElement('div'))).toThrow('Unknown help spot: no.such.spot');
	});
});

describe('the elements that carry the spots', () => {
	// The catalogue loads after the first rows, so an unknown id would fail only then: every id attached is known.
	it('every id attached by the interface is in the catalogue', async () => {
		const { readdir, readFile } = await import('node:fs/promises');
		const { join } = await import('node:path');
		const known = new Set(getHelpSpotRecords().map((r) => r.id));
		const attached: string[] = [];
		for (const root of ['src', 'packages']) {
			for (const file of await readdir(root, { recursive: true })) {
				if (!file.endsWith('.svelte') || file.includes('node_modules')) continue;
				for (const m of (await readFile(join(root, file), 'utf8')).matchAll(/helpById\('([^']+)'\)/g)) attached.push(m[1]);
			}
		}
		expect(attached.length).toBeGreaterThan(0);
		expect(attached.filter((id) => !known.has(id))).toEqual([]);
	});

	it('each host file attaches its spots by id', async () => {
		const { readFile } = await import('node:fs/promises');
		const { resolve } = await import('node:path');
		// Host files are relative to the interface folder, the author window's project root.
		const root = process.cwd();
		for (const r of getHelpSpotRecords()) {
			// No element shows a file tab's navigation yet.
			if (r.id === 'preview-file-navigation') continue;
			const source = await readFile(resolve(root, r.hostFile), 'utf8');
			expect(source, r.hostFile).toMatch(new RegExp(`data-help-id=[^\\n]*${r.id.replace(/\./g, '\\.')}`));
			expect(source, r.hostFile).toMatch(new RegExp(`helpById\\('${r.id.replace(/\./g, '\\.')}'\\)`));
		}
	});
});
