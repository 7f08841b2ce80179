// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { FilterService, type MetadataFieldInfo } from './filter-service.svelte';
import { createFilterPredicate, evaluateOperator, normaliseFilterGroup, type FilterGroup } from './filter-tree';
import { entry, workspaceWith } from './test-entries';
import { NO_METADATA, NO_WORKSPACE, type PropertyDef, type PropertyValue } from './workspace-fields';

const context = { workspace: NO_WORKSPACE, metadata: NO_METADATA, metadataFieldType: () => undefined };
const shown = (root: FilterGroup, files = listing, extra: Partial<Parameters<typeof createFilterPredicate>[0]> = {}) =>
	files.filter(createFilterPredicate({ root, scope: 'current', showFiles: true, visible: () => true, context, ...extra })).map((e) => e.name);
const cond = (property: string, operator: string, value?: unknown, more: object = {}) => ({ type: 'condition', id: property + operator, property, operator, value, ...more });

const MB = 1024 ** 2;
const listing = [
	entry('photos', { is_dir: true, modified: new Date(2026, 4, 1).getTime() }),
	entry('a.jpg', { size: 3 * MB, modified: new Date(2026, 4, 3, 23, 30).getTime() }),
	entry('b.txt', { size: 2 * MB, modified: new Date(2026, 4, 3, 0, 5).getTime() }),
	entry('c.mp3', { size: 10, modified: new Date(2026, 4, 4, 0, 0).getTime() }),
	entry('d.txt', { size: 5 * MB, modified: new Date(2026, 4, 2, 23, 59).getTime() })
];


describe('loading a stored tree', () => {
	it('reads the older flat form and rewrites is_false', () => {
		const root = normaliseFilterGroup({ logic: 'or', conditions: [{ property: 'name', operator: 'is_false' }, { property: '' }, 7] });
		expect(root.logic).toBe('or');
		expect(root.children).toEqual([expect.objectContaining({ type: 'condition', property: 'name', operator: 'is_not', value: true })]);
		expect(normaliseFilterGroup('nonsense')).toEqual({ logic: 'and', children: [] });
	});

	it('keeps sub-groups with their ids and a valid size unit only', () => {
		const root = normaliseFilterGroup({ children: [{ type: 'group', id: 'g', logic: 'or', children: [{ type: 'condition', property: 'size', operator: 'gt', value: 1, sizeUnit: 'TB' }] }] });
		const group = root.children[0];
		expect(group).toMatchObject({ type: 'group', id: 'g', logic: 'or' });
		expect(group.type === 'group' && group.children[0]).not.toHaveProperty('sizeUnit');
	});
});

describe('the predicate', () => {
	it.each<[string, FilterGroup, string[]]>([
		['size > 2 MB hides 2 MB and less', { logic: 'and', children: [cond('size', 'gt', 2, { sizeUnit: 'MB' })] } as FilterGroup, ['a.jpg', 'd.txt']],
		['size without a unit counts in MB', { logic: 'and', children: [cond('size', 'gt', 2)] } as FilterGroup, ['a.jpg', 'd.txt']],
		['modified "is" matches the whole local day', { logic: 'and', children: [cond('modified', 'is', new Date(2026, 4, 3, 12).getTime())] } as FilterGroup, ['a.jpg', 'b.txt']],
		['a text condition with nothing typed shows everything', { logic: 'and', children: [cond('name', 'contains')] } as FilterGroup, ['photos', 'a.jpg', 'b.txt', 'c.mp3', 'd.txt']],
		['or of an extension and a name, without regard to case', { logic: 'or', children: [cond('extension', 'is', 'MP3'), cond('name', 'starts_with', 'D')] } as FilterGroup, ['c.mp3', 'd.txt']]
	])('%s', (_name, root, expected) => {
		expect(shown(root)).toEqual(expected);
	});

	it('flatten with a condition shows only matching media files; without one changes nothing', () => {
		const root = { logic: 'and', children: [cond('size', 'gte', 0)] } as FilterGroup;
		expect(shown(root, listing, { scope: 'flatten' })).toEqual(['a.jpg', 'c.mp3']);
		expect(shown({ logic: 'and', children: [] }, listing, { scope: 'flatten' })).toHaveLength(listing.length);
	});

	it('a boolean property without a value matches neither is true nor is false', () => {
		const done: PropertyDef = { id: 'done', name: 'Done', type: 'boolean' };
		const ws = workspaceWith(done, { 'b.txt': { valueBoolean: true }, 'd.txt': { valueBoolean: false } });
		const c = { ...context, workspace: ws };
		const files = [entry('b.txt'), entry('c.txt'), entry('d.txt')];
		expect(shown({ logic: 'and', children: [cond('done', 'is', true)] } as FilterGroup, files, { context: c })).toEqual(['b.txt']);
		expect(shown({ logic: 'and', children: [cond('done', 'is', false)] } as FilterGroup, files, { context: c })).toEqual(['d.txt']);
		expect(shown(normaliseFilterGroup({ children: [{ property: 'done', operator: 'is_false' }] }), files, { context: c })).toEqual(['c.txt', 'd.txt']);
	});

	it('a formula still being computed fails every condition on it', () => {
		const score: PropertyDef = { id: 'score', name: 'Score', type: 'formula', outputKind: 'number' };
		const ws = workspaceWith(score, { 'a.txt': { formulaResult: { status: 'pending' } } }, 'loading');
		const root = { logic: 'and', children: [cond('score', 'is_empty')] } as FilterGroup;
		expect(shown(root, [entry('a.txt')], { context: { ...context, workspace: ws } })).toEqual([]);
	});
});

describe('FilterService', () => {
	const make = (meta: MetadataFieldInfo[] = []) => {
		const requestViewValues = vi.fn();
		const service = new FilterService({
			workspace: () => NO_WORKSPACE,
			metadata: () => NO_METADATA,
			metadataColumns: () => meta,
			allMetadataFields: () => meta,
			requestViewValues
		});
		return { service, requestViewValues };
	};

	it('adds conditions with their type defaults and drops a sub-group with its last condition', () => {
		const { service, requestViewValues } = make();
		service.addCondition('size');
		expect(service.conditions[0]).toMatchObject({ operator: 'eq', sizeUnit: 'MB' });
		const group = service.addSubGroup();
		const inner = service.conditions[1];
		expect(inner).toMatchObject({ property: 'name', operator: 'contains' });
		service.removeCondition(inner.id);
		expect(service.filterGroup.children.some((n) => n.id === group)).toBe(false);
		expect(requestViewValues).toHaveBeenCalled();
	});

	it('ungroup puts the children in the group\'s place', () => {
		const { service } = make();
		service.addCondition('name', 'contains', 'x');
		const group = service.addSubGroup();
		service.addCondition('modified', 'contains', undefined, group);
		service.ungroup(group);
		expect(service.filterGroup.children.map((n) => n.type === 'condition' && n.property)).toEqual(['name', 'name', 'modified']);
		expect(service.conditions[2].operator).toBe('is');
	});

	it('makes repeated labels unique with the provider name', () => {
		const { service } = make([
			{ id: 'meta:audio:title', label: 'Title', fieldType: 'string', providerName: 'Audio' },
			{ id: 'meta:pdf:title', label: 'Title', fieldType: 'string', providerName: 'PDF' }
		]);
		const labels = service.getAvailableProperties(false).map((p) => p.label);
		expect(labels).toContain('Title (Audio)');
		expect(labels).toContain('Title (PDF)');
	});

	it('offers the listing\'s extensions and kinds as options; the older scope name reads current', () => {
		const { service } = make();
		expect(service.getDynamicFilterOptions(listing, 'extension').map((o) => o.value)).toEqual(['jpg', 'mp3', 'txt']);
		expect(service.getDynamicFilterOptions(listing, 'type').map((o) => o.value)).toContain('Folder');
		service.filterScope = 'workspaceFlat';
		expect(service.filterScope).toBe('current');
	});
});

describe('a missing value', () => {
	it.each<[string, string, unknown, unknown, boolean]>([
		['fails a number comparison', 'gt', undefined, 10, false],
		['fails an equal number', 'eq', undefined, 0, false],
		['passes a number that is not equal', 'neq', undefined, 10, true],
		['fails a text that contains', 'contains', undefined, 'edit', false],
		['fails an empty text that contains', 'contains', '   ', 'edit', false],
		['passes a text that does not contain', 'not_contains', undefined, 'edit', true],
		['fails an option that is', 'is', undefined, 'later', false],
		['passes an option that is not', 'is_not', undefined, 'later', true],
		['fails a date before', 'is_before', undefined, 86_400_000, false],
		['fails tags that contain', 'contains', [], 'a', false],
		['passes is empty', 'is_empty', undefined, undefined, true],
		['does not filter while the condition has no value', 'gt', undefined, undefined, true],
		['does not filter while the condition has an empty text', 'contains', undefined, '', true],
		['a value present still compares', 'gt', 12, 10, true]
	])('%s', (_name, operator, actual, expected, result) => expect(evaluateOperator(operator, actual, expected)).toBe(result));
});
