import { afterEach, describe, expect, it } from 'vitest';
import { HelpManager } from './help-manager.svelte';
import { helpById, setWindowHelpManager } from './help-attachment';
import { getHelpSpotRecords } from './load-help-spots';

afterEach(() => setWindowHelpManager(null));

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
