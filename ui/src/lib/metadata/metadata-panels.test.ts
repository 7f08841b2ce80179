import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/svelte';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { getEventManager } from '$lib/app/events';
import { getProviderRegistries } from '$lib/plugins/registries';
import { builtinMetadataPlugins } from '$lib/plugins/builtin/metadata';
import type { FileFacts, FileMetadata, MetadataProvider } from '$lib/plugins/types';
import { formatDateRawValue } from '$lib/explorer/view-model/date-display';
import { bindFileMetadataDisplayAsDefaults } from './file-metadata-display-as-defaults';
import { metadataDateMenuItems } from './metadata-date-menu';
import MetadataPropertyBlock from './MetadataPropertyBlock.svelte';
import PreviewMetadataPanel from './PreviewMetadataPanel.svelte';
import RawMetadataList from './RawMetadataList.svelte';
import { loadMetadataHtmlSanitizer } from './model/metadata-html.logic';

// The sanitiser's code loads on demand; these cases read values once it is in.
beforeAll(() => loadMetadataHtmlSanitizer());

const loading = vi.hoisted(() => ({ result: null as FileMetadata | null | (() => Promise<FileMetadata | null>), suppressed: false }));
vi.mock('./metadata-loading', () => ({
	loadFileMetadata: vi.fn(async () => (typeof loading.result === 'function' ? loading.result() : loading.result)),
	metadataPanelSuppressed: () => loading.suppressed
}));

const renames = vi.hoisted(() => [] as Record<string, unknown>[]);
vi.mock('$lib/core/bridge', () => ({
	invoke: vi.fn(async (name: string, args: Record<string, unknown>) => {
		if (name !== 'rename_path_cmd') throw `Command ${name} not found`;
		renames.push(args);
		return `/f/${args.newName}`;
	})
}));

globalThis.ResizeObserver ??= class {
	observe() {}
	unobserve() {}
	disconnect() {}
} as unknown as typeof ResizeObserver;

beforeAll(() => {
	getEventManager().init();
	const registry = getProviderRegistries().metadata;
	for (const plugin of builtinMetadataPlugins()) for (const p of plugin.providers ?? []) registry.register(p as MetadataProvider, plugin.id);
});
afterEach(() => {
	cleanup();
	loading.result = null;
	loading.suppressed = false;
	bindFileMetadataDisplayAsDefaults(null);
});

const file = (name: string, fields: Partial<FileFacts> = {}): FileFacts => ({ name, path: `/f/${name}`, is_file: true, is_dir: false, size: 1536, modified: 5, ...fields });
const rowLabels = (container: HTMLElement) => [...container.querySelectorAll('.property-row__label')].map((e) => e.textContent?.trim());

describe('metadata panel', () => {
	it('shows the base rows with values and "Show All" for the empty ones', async () => {
		loading.result = { raw: {}, extracted: { size: 1536, sizeFormatted: '<span class="font-medium">1.5</span><span> KB</span>', modified: 5 } };
		const { container } = render(PreviewMetadataPanel, { file: file('notes.bin') });
		await screen.findByRole('button', { name: 'Show All' });
		expect(rowLabels(container)).toEqual(['Size', 'Modified']);
		expect(container.querySelector('[data-page-property-id="sizeFormatted"] .metadata-html')?.innerHTML).toBe('<span class="font-medium">1.5</span><span> KB</span>');
		await fireEvent.click(screen.getByRole('button', { name: 'Show All' }));
		// A file that is not audio or video has no Duration or Bitrate to list.
		expect(rowLabels(container)).toEqual(['Size', 'Created', 'Modified']);
		expect(screen.getByRole('button', { name: 'Show Less' })).toBeTruthy();
	});

	it('shows a skeleton while loading, then only "Show All" when the extraction failed', async () => {
		let finish!: (value: FileMetadata | null) => void;
		loading.result = () => new Promise((resolve) => (finish = resolve));
		const { container } = render(PreviewMetadataPanel, { file: file('a.jpg') });
		expect(screen.getByRole('status', { name: 'Loading metadata' })).toBeTruthy();
		finish(null);
		await screen.findByRole('button', { name: 'Show All' });
		expect(rowLabels(container)).toEqual([]);
	});

	it('loads again when an editor saved the file, though the entry names no size or time (the Page tab)', async () => {
		loading.result = { raw: {}, extracted: { dimensions: '320 × 200' } };
		const entry = file('shot.png', { size: 0, modified: undefined });
		const { container } = render(PreviewMetadataPanel, { file: entry, variant: 'tab' });
		const dimensions = () => container.querySelector('[data-page-property-id="dimensions"]')?.textContent ?? '';
		await waitFor(() => expect(dimensions()).toContain('320 × 200'));
		loading.result = { raw: {}, extracted: { dimensions: '160 × 100' } };
		getEventManager().emit('core.file.saved', { path: '/f/other.png' });
		getEventManager().emit('core.file.saved', { path: entry.path });
		await waitFor(() => expect(dimensions()).toContain('160 × 100'));
		// The first load takes the entry as it is; the one after the save reads the file's size and times anew.
		const { loadFileMetadata } = await import('./metadata-loading');
		expect(vi.mocked(loadFileMetadata).mock.calls.slice(-2).map((call) => call[1])).toEqual([false, true]);
	});

	it.each([
		['a folder', file('sub', { is_dir: true, is_file: false }), false],
		['an audio file', file('a.mp3'), true]
	])('shows no block for %s', async (_, entry, suppressed) => {
		loading.suppressed = suppressed;
		loading.result = { raw: {}, extracted: { size: 1 } };
		const { container } = render(PreviewMetadataPanel, { file: entry });
		await Promise.resolve();
		expect(container.querySelector('[aria-label="Metadata"]')).toBeNull();
	});
});

describe('Page tab title', () => {
	it("renames the file in place through the pane's rename and reports the new path", async () => {
		loading.result = { raw: {}, extracted: { size: 1 } };
		const onFileRenamed = vi.fn();
		const rename = vi.fn(async (entry: { path: string }, name: string) => {
			renames.push({ path: entry.path, newName: name });
			return `/f/${name}`;
		});
		render(PreviewMetadataPanel, { file: file('old.txt'), variant: 'tab', pane: { rename }, onFileRenamed });
		const title = screen.getByRole('region', { name: 'File title' });
		await fireEvent.dblClick(title.querySelector('h2')!);
		const input = screen.getByRole('textbox', { name: 'File name' }) as HTMLInputElement;
		await fireEvent.input(input, { target: { value: 'new.txt' } });
		await fireEvent.keyDown(input, { key: 'Enter' });
		await waitFor(() => expect(onFileRenamed).toHaveBeenCalledWith('/f/old.txt', '/f/new.txt'));
		expect(renames).toEqual([{ path: '/f/old.txt', newName: 'new.txt' }]);
	});
});

describe('property block', () => {
	const field = (key: string, type: string, value: unknown, extra = {}) => ({ label: key, key, providerId: 'p', type, value, ...extra });

	it('shows HTML only sanitised, and raw text as text', () => {
		const { container } = render(MetadataPropertyBlock, {
			fields: [
				field('html', 'string', '<b onclick="x()">bold</b><script>alert(1)</script>', { format: 'html', rawKey: 'plain' }),
				field('text', 'string', '<img src=x onerror=alert(1)>')
			]
		});
		expect(container.querySelector('[data-page-property-id="html"] .metadata-html')?.innerHTML).toBe('<b>bold</b>');
		const text = container.querySelector('[data-page-property-id="text"] .metadata-block__value')!;
		expect(text.textContent).toBe('<img src=x onerror=alert(1)>');
		expect(container.querySelector('img')).toBeNull();
	});

	it('formats a date row with the stored default of its field', () => {
		const ms = Date.UTC(2024, 0, 2, 3, 4, 5);
		bindFileMetadataDisplayAsDefaults({ get: () => ({ modified: 'datetime-iso' }), set: async () => {} });
		const { container } = render(MetadataPropertyBlock, {
			fields: [field('modified', 'date', ms, { providerId: 'quorex.metadata.base' }), field('captured', 'date', ms)]
		});
		const values = [...container.querySelectorAll('.metadata-block__value')].map((e) => e.textContent);
		expect(values).toEqual([new Date(ms).toISOString(), formatDateRawValue(ms, 'date-medium', { includeTime: true })]);
	});

	it('offers the date formats in the field menu and stores the choice under the field id', () => {
		const choose = vi.fn();
		const items = metadataDateMenuItems('modified', 'date-iso', choose);
		const iso = items.find((i) => i.type === 'action' && i.id === 'metadata-display-as-date-iso');
		expect(iso).toMatchObject({ selected: true, description: 'ISO date' });
		(items[0] as { action: () => void }).action();
		expect(choose).toHaveBeenCalledWith('modified', null);
		expect(metadataDateMenuItems(undefined, undefined, choose)).toEqual([]);
	});
});

describe('raw dump', () => {
	it('lists every key sorted, JSON values as a tree and the rest as text', async () => {
		loading.result = { raw: { bitrate: '128', Artist: '<b>A</b>', album: '', List: '[1, 2]', Empty: '[]' }, extracted: {} };
		const { container } = render(RawMetadataList, { file: file('a.mp3') });
		await waitFor(() => expect(container.querySelector('[data-raw-metadata]')).not.toBeNull());
		const keys = [...container.querySelectorAll('[data-raw-key]')].map((e) => e.getAttribute('data-raw-key'));
		expect(keys).toEqual(['album', 'Artist', 'bitrate', 'Empty', 'List']);
		expect(container.querySelector('[data-raw-key="List"] .qrx-json-tree')).not.toBeNull();
		expect(container.querySelector('[data-raw-key="Empty"] .qrx-json-tree')).toBeNull();
		expect(container.querySelector('[data-raw-key="Artist"] dd')?.textContent?.trim()).toBe('<b>A</b>');
	});

	it('shows the empty state when there is nothing, a failure included', async () => {
		loading.result = null;
		render(RawMetadataList, { file: file('a.bin') });
		expect(await screen.findByText('No Raw Metadata')).toBeTruthy();
		expect(screen.getByText('This file has no raw dump')).toBeTruthy();
	});
});
