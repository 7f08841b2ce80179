// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
	formatSavedSearchQueryLabel,
	hasCriteria,
	limitToSearchFields,
	normaliseSearchQuery,
	savedSearchQueriesMatch,
	wireSearchQuery,
	defaultSearchQuery
} from './search-query';
import { searchStatusText } from './search-status';

const cond = (property: string, id = property) => ({ type: 'condition', id, property, operator: 'contains', value: 'x' });

describe('search queries', () => {
	it('keep only conditions on the search fields and drop groups left empty', () => {
		const tree = {
			logic: 'or',
			children: [cond('name'), cond('prop_abc'), { type: 'group', id: 'g', logic: 'and', children: [cond('prop_x')] }, { type: 'group', id: 'h', logic: 'and', children: [cond('size')] }]
		};
		expect(limitToSearchFields(tree)).toEqual({
			logic: 'or',
			children: [cond('name'), { type: 'group', id: 'h', logic: 'and', children: [cond('size')] }]
		});
	});

	it.each([
		['blank text, no conditions', { text: '   ', filterGroup: { logic: 'and', children: [] } }, false],
		['text', { text: 'a', filterGroup: { logic: 'and', children: [] } }, true],
		['a condition in a sub-group', { text: '', filterGroup: { logic: 'and', children: [{ type: 'group', id: 'g', logic: 'or', children: [cond('name')] }] } }, true]
	])('has criteria: %s', (_why, query, expected) => {
		expect(hasCriteria(query as never)).toBe(expected);
	});

	it('normalise stored queries: a pane scope loses its path, bad values fall back, glob content becomes simple', () => {
		const q = normaliseSearchQuery({ text: 'x', target: 'content', mode: 'glob', scope: { kind: 'pane', path: '/old', recursive: true }, maxResults: -3, caseSensitive: 'yes' });
		expect(q).toMatchObject({ text: 'x', target: 'content', mode: 'simple', scope: { kind: 'pane', recursive: true }, maxResults: 1000, caseSensitive: false });
		expect(q.scope).not.toHaveProperty('path');
		expect(normaliseSearchQuery(null)).toEqual(defaultSearchQuery('/somewhere'));
	});

	it('send the pane folder only when the query is sent, and home and path scopes as they are', () => {
		const q = defaultSearchQuery('/f');
		expect(wireSearchQuery({ ...q, text: 'a' }, '/f')?.scope).toEqual({ kind: 'pane', path: '/f', recursive: false });
		expect(wireSearchQuery({ ...q, text: 'a' }, '')).toBeNull();
		expect(wireSearchQuery({ ...q, scope: { kind: 'home' } }, '')?.scope).toEqual({ kind: 'home' });
		expect(wireSearchQuery({ ...q, scope: { kind: 'path', path: '/p', recursive: true } }, '/f')?.scope).toEqual({ kind: 'path', path: '/p', recursive: true });
	});

	it('match a pane query against a saved one by their normalised forms', () => {
		const saved = normaliseSearchQuery({ text: 'needle', scope: { kind: 'pane', recursive: false } });
		expect(savedSearchQueriesMatch({ ...saved, text: ' needle ', scope: { kind: 'pane', path: '/f', recursive: false } }, saved)).toBe(true);
		expect(savedSearchQueriesMatch({ ...saved, caseSensitive: true }, saved)).toBe(false);
		expect(savedSearchQueriesMatch({ ...saved, scope: { kind: 'home' } }, saved)).toBe(false);
	});

	it.each([
		[{ text: '  x  ' }, 'x'],
		[{ filterGroup: { logic: 'and', children: [cond('name')] } }, '1 filter'],
		[{ filterGroup: { logic: 'and', children: [cond('name', 'a'), cond('size', 'b')] } }, '2 filters'],
		[{}, 'Empty query']
	])('label %#', (query, label) => {
		expect(formatSavedSearchQueryLabel(query)).toBe(label);
	});

	it.each([
		[{ isSearching: true, error: null, totalMatches: 3, truncated: false }, 'Searching…'],
		[{ isSearching: false, error: null, totalMatches: 1, truncated: false }, '1 match'],
		[{ isSearching: false, error: null, totalMatches: 1000, truncated: true }, '1000 matches (cap 1000)'],
		[{ isSearching: false, error: 'regex parse error', totalMatches: 0, truncated: false }, 'regex parse error']
	])('status line %#', (state, text) => {
		expect(searchStatusText({ ...state, maxResults: 1000 })).toBe(text);
	});
});
