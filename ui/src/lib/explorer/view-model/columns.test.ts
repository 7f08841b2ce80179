// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { ColumnService } from './column-service.svelte';
import {
	factoryColumns,
	freezeColumn,
	layoutBundleJson,
	mergeWithDefaults,
	moveColumn,
	normaliseColumns,
	parseMetadataColumnId,
	readLayoutBundle,
	type DetailsViewColumnConfig
} from './columns';
import { applyAutomaticVisibility, automaticMetadataFields, type MetadataProviderInfo } from './metadata-columns';
import { NO_WORKSPACE } from './workspace-fields';

const order = (rows: DetailsViewColumnConfig[]) => rows.map((r) => r.id);
const frozen = (rows: DetailsViewColumnConfig[]) => rows.filter((r) => r.frozen).map((r) => r.id);

describe('column ids', () => {
	it.each([
		['meta:audio:title', { providerId: 'audio', fieldKey: 'title' }],
		['meta:exif:gps:lat', { providerId: 'exif', fieldKey: 'gps:lat' }],
		['meta::title', undefined],
		['meta:audio:', undefined],
		['meta:audio', undefined]
	])('%s', (id, parsed) => {
		expect(parseMetadataColumnId(id)).toEqual(parsed);
	});
});

describe('normalising and moving', () => {
	const details = () => normaliseColumns(factoryColumns('details'), 'details');

	it('keeps name visible outside the thumbnail family and adds it when missing', () => {
		const rows = normaliseColumns([{ id: 'size', width: 80, order: 0, visible: true }], 'details');
		expect(order(rows)).toEqual(['size', 'name']);
		const hidden = normaliseColumns([{ id: 'name', width: 280, order: 0, visible: false }], 'details');
		expect(hidden[0].visible).toBe(true);
		expect(normaliseColumns([{ id: 'name', width: 280, order: 0, visible: false }], 'thumbnails')[0].visible).toBe(false);
	});

	it('freezing the third column freezes the first three; moving a frozen column out keeps the prefix length', () => {
		const rows = freezeColumn(details(), 'modified', true, 'details')!;
		expect(frozen(rows)).toEqual(['name', 'type', 'modified']);
		const moved = moveColumn(rows, 'type', 5, 'details')!;
		expect(order(moved)).toEqual(['name', 'modified', 'size', 'fileType', 'created', 'type']);
		expect(frozen(moved)).toEqual(['name', 'modified', 'size']);
		expect(frozen(freezeColumn(rows, 'type', false, 'details')!)).toEqual(['name']);
	});
});

describe('stored layouts', () => {
	it('reads a bare array with the calculation row hidden, and the object form', () => {
		expect(readLayoutBundle([{ id: 'name', width: 200, order: 0 }]).calculationRowVisible).toBe(false);
		const bundle = readLayoutBundle(JSON.parse(layoutBundleJson({ columns: [{ id: 'size', width: 80, order: 0, wrap: true }], calculationRowVisible: true })));
		expect(bundle).toEqual({ columns: [{ id: 'size', visible: true, width: 80, order: 0, frozen: false, calculation: 'none', wrap: true }], calculationRowVisible: true });
		expect(readLayoutBundle('junk')).toEqual({ columns: [], calculationRowVisible: false });
	});

	it('drops unknown ids, renames older metadata date ids and appends missing file columns hidden', () => {
		const merged = mergeWithDefaults([
			{ id: 'name', width: 280, order: 0 },
			{ id: 'thumbnail', width: 50, order: 1 },
			{ id: 'meta:exif:createdFormatted', width: 120, order: 2 }
		]);
		expect(order(merged)).toEqual(['name', 'meta:exif:created', 'type', 'modified', 'size', 'fileType', 'created']);
		expect(merged.find((r) => r.id === 'created')?.visible).toBe(false);
	});
});

describe('automatic metadata columns', () => {
	const provider = (id: string, priority = 0): MetadataProviderInfo => ({
		id,
		priority,
		schemaFields: [{ key: 'title', type: 'string' }, { key: 'bpm', type: 'number' }]
	});
	const profile = (ratioA: number, ratioB: number) => ({
		path: '/m',
		fileCount: 10,
		sampledCount: 10,
		providers: {
			a: { matchedFiles: 8, ratio: ratioA, columnMenuFields: ['title', 'bpm'] },
			b: { matchedFiles: 8, ratio: ratioB, columnMenuFields: ['title'] }
		}
	});

	it('shows the winner\'s fields and none when the first two tie', () => {
		expect(automaticMetadataFields(profile(0.9, 0.6), [provider('a'), provider('b')])).toEqual(['meta:a:title', 'meta:a:bpm']);
		expect(automaticMetadataFields(profile(0.8, 0.8), [provider('a'), provider('b')])).toEqual([]);
		expect(automaticMetadataFields(profile(0.8, 0.8), [provider('a'), provider('b', 5)])).toEqual(['meta:b:title']);
	});

	it('leaves rows the user pinned alone', () => {
		const rows: DetailsViewColumnConfig[] = [
			{ id: 'meta:a:title', width: 1, order: 0, visible: false, visibilitySource: 'user' },
			{ id: 'meta:a:bpm', width: 1, order: 1, visible: true, visibilitySource: 'auto' }
		];
		const next = applyAutomaticVisibility(rows, ['meta:a:title']);
		expect(next[0]).toMatchObject({ visible: false, visibilitySource: 'user' });
		expect(next[1]).toMatchObject({ visible: false, visibilitySource: 'default' });
	});
});

describe('ColumnService', () => {
	const make = (mode = 'details') => {
		const persist = vi.fn();
		const service = new ColumnService({
			viewMode: () => mode,
			pickerMode: () => false,
			workspace: () => NO_WORKSPACE,
			metadataProviders: () => [],
			savedViewOwnsLayout: () => false,
			persist,
			refreshWorkspaceDemand: vi.fn()
		});
		service.init();
		persist.mockClear();
		return { service, persist };
	};

	it('ignores hiding name in Details and clamps widths to the minimum, saving widths later', () => {
		vi.useFakeTimers();
		const { service, persist } = make();
		service.setColumnVisible('name', false);
		expect(service.isColumnVisible('name')).toBe(true);
		service.setColumnWidth('size', 10);
		service.setColumnWidth('size', 12);
		expect(service.config.find((r) => r.id === 'size')?.width).toBe(60);
		expect(persist).not.toHaveBeenCalled();
		vi.advanceTimersByTime(500);
		expect(persist).toHaveBeenCalledTimes(1);
		vi.useRealTimers();
	});

	it('hides name in the grid and writes the visible widths as the grid template', () => {
		const { service } = make('thumbnails');
		service.setColumnVisible('name', false);
		expect(service.isColumnVisible('name')).toBe(false);
		const details = make().service;
		expect(details.gridTemplateColumns).toBe('280px 100px 180px 80px');
	});

	it.each<[string, string, boolean, boolean]>([
		['without saved views', 'details', false, true],
		['with a saved view whose layout owns the columns', 'details', true, false],
		['in the grid', 'thumbnails', false, false]
	])('a Workspace Folder %s shows its property columns in %s: %s', (_why, mode, savedViews, shown) => {
		const property = { id: 'p1', name: 'p1', displayName: 'Title', type: 'text', sortOrder: 0 };
		const workspace = { ...NO_WORKSPACE, isInWorkspace: true, properties: [property], propertyDefsKnown: true, getProperty: () => property };
		const service = new ColumnService({
			viewMode: () => mode,
			pickerMode: () => false,
			workspace: () => workspace as never,
			metadataProviders: () => [],
			savedViewOwnsLayout: () => savedViews,
			persist: vi.fn(),
			refreshWorkspaceDemand: vi.fn()
		});
		service.init();
		expect(service.config.find((r) => r.id === 'prop_p1')?.visible).toBe(shown);
	});

	// A restored folder's saved view and its Workspace's properties come in either order.
	it.each<[string, DetailsViewColumnConfig[] | undefined, boolean]>([
		['a view without column rows shows the properties', undefined, true],
		['a view whose rows leave a property out keeps it hidden', [{ id: 'name', visible: true, width: 200, order: 0, frozen: false }], false],
		['a view whose rows show a property shows it', [{ id: 'prop_p1', visible: true, width: 90, order: 0, frozen: false }], true]
	])('%s whether the view or the properties come first', (_why, rows, shown) => {
		const property = { id: 'p1', name: 'p1', displayName: 'Title', type: 'text', sortOrder: 0 };
		const visible = (viewFirst: boolean) => {
			let workspace = { ...NO_WORKSPACE, isInWorkspace: true, propertyDefsKnown: false } as never;
			let active: DetailsViewColumnConfig[] | undefined | null = null;
			const service = new ColumnService({
				viewMode: () => 'details',
				pickerMode: () => false,
				workspace: () => workspace,
				metadataProviders: () => [],
				savedViewOwnsLayout: () => (active?.length ?? 0) > 0,
				persist: vi.fn(),
				refreshWorkspaceDemand: vi.fn()
			});
			service.init();
			const bindView = () => {
				active = rows;
				if (rows) service.restoreConfig(rows, { silent: true });
			};
			const propertiesArrive = () => {
				workspace = { ...NO_WORKSPACE, isInWorkspace: true, properties: [property], propertyDefsKnown: true, getProperty: () => property } as never;
				service.syncPropertyColumns();
			};
			for (const step of viewFirst ? [bindView, propertiesArrive] : [propertiesArrive, bindView]) step();
			return service.visibleColumns.map((c) => c.id);
		};
		expect(visible(true)).toEqual(visible(false));
		expect(visible(true).includes('prop_p1')).toBe(shown);
	});

	it("keeps a saved view's property columns applied before the folder's Workspace is known, and prunes a deleted one", () => {
		const property = { id: 'p1', name: 'p1', displayName: 'Title', type: 'text', sortOrder: 0 };
		let workspace = NO_WORKSPACE as never;
		const service = new ColumnService({
			viewMode: () => 'details',
			pickerMode: () => false,
			workspace: () => workspace,
			metadataProviders: () => [],
			savedViewOwnsLayout: () => true,
			persist: vi.fn(),
			refreshWorkspaceDemand: vi.fn()
		});
		service.init();
		service.restoreConfig([
			{ id: 'name', visible: true, width: 200, order: 0, frozen: false },
			{ id: 'prop_p1', visible: true, width: 90, order: 1, frozen: false },
			{ id: 'prop_gone', visible: true, width: 90, order: 2, frozen: false }
		]);
		workspace = { ...NO_WORKSPACE, isInWorkspace: true, properties: [property], propertyDefsKnown: true, getProperty: (id: string) => (id === 'p1' ? property : undefined) } as never;
		service.syncPropertyColumns();
		expect(service.visibleColumns.map((c) => c.id)).toEqual(['name', 'prop_p1']);
		expect(service.config.some((r) => r.id === 'prop_gone')).toBe(false);
	});

	it.each([
		['details', 'thumbnails'],
		['details', 'masonry'],
		['thumbnails', 'details']
	])('a switch from %s to %s and back keeps the columns, widths and order the view had', (first, other) => {
		const property = { id: 'p1', name: 'p1', displayName: 'Title', type: 'text', sortOrder: 0 };
		const workspace = { ...NO_WORKSPACE, isInWorkspace: true, properties: [property], propertyDefsKnown: true, getProperty: (id: string) => (id === 'p1' ? property : undefined) };
		let mode = first;
		const service = new ColumnService({
			viewMode: () => mode,
			pickerMode: () => false,
			workspace: () => workspace as never,
			metadataProviders: () => [],
			savedViewOwnsLayout: () => true,
			persist: vi.fn(),
			refreshWorkspaceDemand: vi.fn()
		});
		service.init();
		service.restoreConfig([
			{ id: 'name', visible: true, width: 200, order: 0, frozen: false },
			{ id: 'prop_p1', visible: true, width: 90, order: 1, frozen: false },
			{ id: 'size', visible: true, width: 70, order: 2, frozen: false }
		]);
		const before = service.visibleColumns.map((c) => [c.id, c.width]);
		mode = other;
		service.applyViewModeFactoryForUnsavedState(mode);
		mode = first;
		service.applyViewModeFactoryForUnsavedState(mode);
		expect(service.visibleColumns.map((c) => [c.id, c.width])).toEqual(before);
	});

	it('seeds a new saved view with the property columns as the view it is made from shows them', () => {
		const property = (id: string) => ({ id, name: id, displayName: id, type: 'text', sortOrder: 0 });
		const properties = [property('p1'), property('p2')];
		const workspace = { ...NO_WORKSPACE, isInWorkspace: true, properties, propertyDefsKnown: true, getProperty: (id: string) => properties.find((p) => p.id === id) };
		const service = new ColumnService({
			viewMode: () => 'details',
			pickerMode: () => false,
			workspace: () => workspace as never,
			metadataProviders: () => [],
			savedViewOwnsLayout: () => true,
			persist: vi.fn(),
			refreshWorkspaceDemand: vi.fn()
		});
		service.init();
		service.setColumnVisible('prop_p1', true);
		service.setColumnWidth('prop_p1', 222);
		const seed = service.captureFactorySeedForCreate('details').columns;
		expect(seed.find((r) => r.id === 'prop_p1')).toMatchObject({ visible: true, width: 222 });
		expect(seed.find((r) => r.id === 'prop_p2')?.visible).toBe(false);
		expect(seed.find((r) => r.id === 'size')?.visible).toBe(true);
	});

	it('treats a stored calculation the column does not allow as none', () => {
		const { service } = make();
		service.restoreLayoutBundle({ columns: [{ id: 'name', width: 280, order: 0, calculation: 'sum' }, { id: 'size', width: 80, order: 1, calculation: 'sum' }], calculationRowVisible: true });
		expect(service.getColumnCalculation('name')).toBe('none');
		expect(service.getColumnCalculation('size')).toBe('sum');
		expect(service.calculationRowVisible).toBe(true);
	});
});
