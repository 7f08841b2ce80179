import { cleanup, render } from '@testing-library/svelte';
import { tick } from 'svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { HelpManager } from './help-manager.svelte';
import { helpById, setWindowHelpManager } from './help-attachment';
import { getHelpSpotContent, getHelpSpotRecords } from './load-help-spots';
import type { HelpSpotContent } from './types';
import { helpById as kitHelpById, setHelpRegistry } from 'brenmoor-ui';
import TitledSpot from './testing/TitledSpot.svelte';

afterEach(() => {
	cleanup();
	setWindowHelpManager(null);
	setHelpRegistry(null);
});

const onScreen = () => ({ connected: true, display: 'block', visibility: 'visible', opacity: '1', box: { top: 1, left: 1, bottom: 11, right: 11, width: 10, height: 10 } });

describe('help spots from the catalogue', () => {
	it('holds the eleven spots, without slugs, placements or targets', () => {
		const records = getHelpSpotRecords();
		expect(records).toHaveLength(11);
		expect(records.some((r) => r.content.docSlug || r.content.popoverPlacement || r.tourTargetId)).toBe(false);
	});

	it('every id mounts, marks its element while attached, and unmarks it after', () => {
		const help = new HelpManager({ measure: () => ({ connected: true, display: 'block', visibility: 'visible', opacity: '1', box: { top: 1, left: 1, bottom: 11, right: 11, width: 10, height: 10 } }) });
		setWindowHelpManager(help);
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
		const help = new HelpManager({ measure: onScreen });
		setWindowHelpManager(help);
		setHelpRegistry({ register: (element, content) => help.register(element, content as HelpSpotContent), contentById: getHelpSpotContent });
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

	it('an unknown id fails at mount', () => {
		expect(() => helpById('no.such.spot')).toThrow('Unknown help spot: no.such.spot');
	});
});

describe('the elements that carry the spots', () => {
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
