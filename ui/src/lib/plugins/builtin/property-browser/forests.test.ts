import { describe, expect, it } from 'vitest';
import type { PropertyBrowserProjectionFile } from '$lib/workspace/tags/workspace-tag-index.svelte';
import { buildCalendarForest, buildRatingsForest, buildTagsForest, effectiveCalendarDate } from './forests';
import { readPropertyBrowserPreferences } from './preferences';

const file = (path: string, fields: Partial<PropertyBrowserProjectionFile> = {}): PropertyBrowserProjectionFile => ({
	path,
	workspaceId: fields.workspaceId ?? 'W1',
	fileId: path,
	workspaceRootPath: '/w',
	workspaceDisplayName: 'Work',
	isDir: false,
	available: true,
	tags: [],
	rating: null,
	calendar: null,
	...fields
});

const DAY = 86_400_000;
const now = new Date(2026, 5, 15, 12, 0).getTime();

describe('Property Browser forests', () => {
	it('keeps Urgent and urgent apart and joins one tag across workspaces', () => {
		const forest = buildTagsForest(
			[file('/w/b.pdf', { tags: ['Urgent', 'Urgent'] }), file('/v/a.pdf', { tags: ['Urgent'], workspaceId: 'W2' }), file('/w/c.pdf', { tags: ['urgent'] })],
			[{ value: 'Urgent', color: { kind: 'theme', token: 'red' } }]
		);
		expect(forest.map((g) => [g.id, g.data.count])).toEqual([
			['tag:Urgent', 2],
			['tag:urgent', 1]
		]);
		expect(forest[0].children.map((r) => r.label)).toEqual(['a.pdf', 'b.pdf']);
		expect(forest[0].data).toMatchObject({ color: { kind: 'theme', token: 'red' } });
		expect(forest[1].data).toMatchObject({ color: undefined });
	});

	it.each([
		[4.6, '★★★★★'],
		[4, '★★★★'],
		[9, '★★★★★'],
		[0.4, null]
	])('a rating of %s is listed under %s', (rating, label) => {
		const forest = buildRatingsForest([file('/w/r.pdf', { rating })]);
		expect(forest[0]?.label ?? null).toBe(label);
	});

	it('files a range over today under "Today" at midnight, and an ended range by its end', () => {
		const yesterday = now - DAY;
		const tomorrow = now + DAY;
		const over = file('/w/over.txt', { calendar: { start: yesterday, end: tomorrow, includeTime: false } });
		const past = file('/w/past.txt', { calendar: { start: now - 12 * DAY, end: now - 9 * DAY, includeTime: false } });
		expect(effectiveCalendarDate(over, now)).toBe(new Date(2026, 5, 15).getTime());
		expect(effectiveCalendarDate(past, now)).toBe(now - 9 * DAY);
		const forest = buildCalendarForest([past, over, file('/w/none.txt')], 'relative', now);
		expect(forest.map((g) => [g.label, g.children.map((r) => r.label)])).toEqual([
			['Last 30 days', ['past.txt']],
			['Today', ['over.txt']]
		]);
		expect(buildCalendarForest([past, over], 'month', now).map((g) => g.id)).toEqual(['calendar:month:2026-06']);
	});

	it('falls back to the defaults for stored preferences it does not know', () => {
		expect(readPropertyBrowserPreferences({ activeTab: 'colours', calendarGrouping: 'week', expanded: { tags: ['tag:a', 3] } })).toMatchObject({
			activeTab: 'tags',
			calendarGrouping: 'relative',
			expanded: { tags: ['tag:a'], ratings: [] }
		});
	});
});
