// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { isPagePropertyValueEmpty, movePageProperty, normalizeWorkspacePageConfig, pagePropertyOrderAfterReorder, reorderPageVisibleProjection, visiblePageProperties } from './page-config';

const props = (...ids: string[]) => ids.map((id) => ({ id, type: 'text' }));

describe('Page configuration', () => {
	it.each([
		['deleted ids and repeats go, new properties follow', { propertyOrder: ['c', 'gone', 'a', 'c'] }, ['c', 'a', 'b']],
		['no stored order keeps the workspace order', undefined, ['a', 'b', 'c']],
		['an order that is not a list is ignored', { propertyOrder: 'c' }, ['a', 'b', 'c']]
	])('%s', (_, raw, order) => {
		expect(normalizeWorkspacePageConfig(raw, props('a', 'b', 'c')).propertyOrder).toEqual(order);
	});

	it('keeps only valid visibilities of existing properties other than the default', () => {
		const config = normalizeWorkspacePageConfig(
			{ propertyVisibility: { a: 'hidden', b: 'not-empty', c: 'always', gone: 'hidden', d: 'sometimes' }, compactProperties: 'yes', fullWidth: true },
			props('a', 'b', 'c', 'd')
		);
		expect(config).toEqual({ propertyOrder: ['a', 'b', 'c', 'd'], propertyVisibility: { a: 'hidden', c: 'always' }, compactProperties: false, fullWidth: true });
	});

	it('reorders the visible A, C with B hidden between them to C, B, A', () => {
		expect(reorderPageVisibleProjection(['a', 'b', 'c'], ['a', 'c'], ['c', 'a'])).toEqual(['c', 'b', 'a']);
	});

	it.each([
		['a drag of C before A with B hidden saves C, B, A', ['a', 'b', 'c'], ['a', 'c'], [1, 0], false, ['c', 'b', 'a']],
		['expanded, the shown list is the full order', ['a', 'b', 'c'], ['a', 'b', 'c'], [2, 0], true, ['c', 'a', 'b']],
		['a drop where the drag started saves nothing', ['a', 'b', 'c'], ['a', 'c'], [1, 1], false, null],
		['one shown property cannot move', ['a', 'b'], ['b'], [0, 0], false, null]
	] as const)('%s', (_what, full, shown, [from, to], expanded, saved) => {
		expect(pagePropertyOrderAfterReorder(full, shown, movePageProperty(shown, from, to), expanded)).toEqual(saved);
	});

	it.each([
		['rating', { valueNumber: 0 }, true],
		['rating', { valueNumber: 3 }, false],
		['text', { valueText: '   ' }, true],
		['select', { valueText: 'opt' }, false],
		['tags', { selectedOptions: [] }, true],
		['boolean', { valueBoolean: false }, false],
		['boolean', {}, true],
		['rollup', { rollupUnavailable: true }, false],
		['formula', { formulaResult: { status: 'ready', value: { kind: 'text', value: '' } } }, true],
		['formula', { formulaResult: { status: 'pending' } }, false],
		['calendar', { valueDate: 5 }, false]
	] as const)('a %s value %j is empty: %s', (type, value, empty) => {
		expect(isPagePropertyValueEmpty(type, value as never)).toBe(empty);
	});

	it('shows a "not-empty" property while its cell loads and hides it once it arrives empty', () => {
		const config = normalizeWorkspacePageConfig({ propertyVisibility: { c: 'hidden' } }, props('a', 'b', 'c'));
		const loading = visiblePageProperties(props('a', 'b', 'c'), config, () => null, false, (id) => (id === 'a' ? 'loading' : 'ready'));
		expect(loading.visible.map((p) => p.id)).toEqual(['a']);
		expect(loading.hidesSome).toBe(true);
		const arrived = visiblePageProperties(props('a', 'b', 'c'), config, () => null, false, () => 'ready');
		expect(arrived.visible).toEqual([]);
		expect(visiblePageProperties(props('a', 'b', 'c'), config, () => null, true, () => 'ready').visible.map((p) => p.id)).toEqual(['a', 'b', 'c']);
	});
});
