import { describe, expect, it, vi } from 'vitest';
import { PreviewRegistry } from '$lib/plugins/registries';
import type { PreviewProvider } from '$lib/plugins/types';
import { parseOpenWithOverrides } from '$lib/explorer/opener/open-with-preference';
import { changeForChoice, choiceGroups, loadSystemHandlers, openBehaviorGroups, qualifyingProviders, shownValue } from './open-behavior.logic';

const surface = (() => null) as unknown as PreviewProvider['surface'];
const pageTab = { surface, destinations: { pageTab: true } } as Partial<PreviewProvider>;
const provider = (id: string, name: string, extensions: string[], extra: Partial<PreviewProvider> = {}): PreviewProvider => ({
	type: 'preview',
	id,
	name,
	extensions,
	...extra
});

function registry() {
	const reg = new PreviewRegistry();
	reg.register(provider('md.page', 'Markdown Page', ['md'], { ...pageTab, overridesDoubleClick: true }));
	reg.register(provider('pdf.one', 'PDF Viewer', ['pdf'], { ...pageTab, priority: 5 }));
	reg.register(provider('pdf.two', 'Other PDF', ['PDF'], pageTab));
	reg.register(provider('image.quick', 'Image Glance', ['psd', 'ps', 'png']));
	reg.register(provider('audio.player', 'Player', ['mp3'], { overridesDoubleClick: true }));
	return reg;
}

describe('the shown choice of an extension and what a choice stores', () => {
	const reg = registry();
	it.each([
		['md', undefined, 'plugin:md.page'],
		['md', 'system', 'system'],
		['md', 'plugin:gone.provider', 'plugin:md.page'],
		['md', 'app:/usr/share/applications/gedit.desktop', 'app:/usr/share/applications/gedit.desktop'],
		['pdf', undefined, 'system'],
		['mp3', undefined, 'plugin:audio.player'],
		['psd', undefined, 'system']
	])('%s with the override %s shows %s', (ext, override, shown) => {
		expect(shownValue(reg, ext, override)).toBe(shown);
	});

	it('on "md" "System Default" stores "system", the provider again removes the entry, an empty choice does nothing', () => {
		expect(changeForChoice(reg, 'md', 'system')).toEqual({ kind: 'store', value: 'system' });
		expect(changeForChoice(reg, 'md', 'plugin:md.page')).toEqual({ kind: 'remove' });
		expect(changeForChoice(reg, 'md', '')).toEqual({ kind: 'none' });
		expect(changeForChoice(reg, 'pdf', 'system')).toEqual({ kind: 'remove' });
	});

	it('a stored "preview" for "pdf" reads as the first PDF provider', () => {
		const overrides = parseOpenWithOverrides({ pdf: 'preview' }, (ext) => reg.getProvidersForExtension(ext)[0]?.id ?? null);
		expect(shownValue(reg, 'pdf', overrides.pdf)).toBe('plugin:pdf.one');
	});
});

describe('the listed extensions', () => {
	const reg = registry();
	const listed = (filter: string) => openBehaviorGroups(reg, filter).map((g) => [g.group, g.rows.map((r) => r.extension)]);

	it.each([
		['', [['Audio', ['mp3']], ['Document', ['md', 'pdf']], ['Image', ['png', 'ps', 'psd']]]],
		['.ps', [['Image', ['ps', 'psd']]]],
		['  PDF viewer ', [['Document', ['pdf']]]],
		['zzz', []]
	])('the filter %j keeps %j', (filter, groups) => {
		expect(listed(filter)).toEqual(groups);
	});

	it('an extension whose providers neither open a page tab nor take over the double-click has an empty plug-in group', () => {
		expect(qualifyingProviders(reg, 'psd')).toEqual([]);
		expect(choiceGroups(qualifyingProviders(reg, 'psd'), [])).toEqual({ plugins: [], system: [{ value: 'system', label: 'System Default' }] });
		expect(qualifyingProviders(reg, '.PDF').map((p) => p.id)).toEqual(['pdf.one', 'pdf.two']);
	});
});

describe('the system handlers', () => {
	it('come through the probe file; entries without a path or name are skipped', async () => {
		const invoke = vi.fn(async (name: string) =>
			name === 'ensure_open_with_probe_cmd'
				? '/home/u/.quorex/open-with-probes/probe.md'
				: [{ appBundlePath: '/usr/share/applications/gedit.desktop', displayName: 'Text Editor' }, { displayName: 'Broken' }, 'odd', null]
		) as never;
		expect(await loadSystemHandlers(invoke, 'md')).toEqual([{ appBundlePath: '/usr/share/applications/gedit.desktop', displayName: 'Text Editor' }]);
		expect((invoke as ReturnType<typeof vi.fn>).mock.calls).toEqual([
			['ensure_open_with_probe_cmd', { extension: 'md' }],
			['get_open_with_handlers_cmd', { path: '/home/u/.quorex/open-with-probes/probe.md' }]
		]);
		const failing = vi.fn(async () => {
			throw 'Failed to create the probe';
		}) as never;
		expect(await loadSystemHandlers(failing, 'md')).toEqual([]);
	});
});
