// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { PropertyDef } from '../../model/workspace-fields';
import type { WorkspaceManager } from '../workspace-manager.svelte';
import {
	addPropertyDisabledReason,
	buildAddPropertyMenuOptions,
	nextFocusIndex,
	orderedDefinitions,
	PROPERTY_TYPE_DEFINITIONS
} from './add-property-menu';

const workspace = (types: string[], known = true, inWorkspace = true) =>
	({
		isInWorkspace: inWorkspace,
		propertyDefsKnown: known,
		properties: types.map((type, i): PropertyDef => ({ id: `p${i}`, name: type, type }))
	}) as unknown as WorkspaceManager;

describe('addPropertyDisabledReason', () => {
	it.each([
		['tags while loading', workspace([], false), 'tags', 'Workspace Folder properties are still loading.'],
		['rating while loading', workspace([], false), 'rating', 'Workspace Folder properties are still loading.'],
		['text while loading', workspace([], false), 'text', undefined],
		['tags in a plain folder', workspace([], false, false), 'tags', undefined],
		['a second Tags', workspace(['tags']), 'tags', 'This workspace folder already has a tags property.'],
		['a second Rating', workspace(['rating']), 'rating', 'This workspace folder already has a rating property.'],
		['a second Calendar', workspace(['calendar']), 'calendar', 'This workspace folder already has a calendar property.'],
		['a second Text', workspace(['text']), 'text', undefined],
		['Rollup without Relation', workspace(['text']), 'rollup', 'Add a Relation first.'],
		['Rollup with Relation', workspace(['relation']), 'rollup', undefined],
		['Formula', workspace([]), 'formula', undefined]
	])('%s', (_, ws, type, reason) => {
		expect(addPropertyDisabledReason(ws, type)).toBe(reason);
	});
});

describe('the menu', () => {
	it('has three sections in order, URL last among Basic, and joins a disabled reason to the description', () => {
		const sections = buildAddPropertyMenuOptions(workspace(['rating']), () => {});
		expect(sections.map((s) => s.label)).toEqual(['Global Properties', 'Basic Properties', 'Advanced Properties']);
		expect(sections[0].note).toBe('Global properties are shared across all Workspaces.');
		expect(sections[1].options.map((o) => o.type)).toEqual(['text', 'select', 'multi-select', 'status', 'date', 'time', 'number', 'boolean', 'url']);
		const rating = sections[0].options.find((o) => o.type === 'rating')!;
		expect(rating.detail).toBe('1-5 star rating - This workspace folder already has a rating property.');
		expect(rating.tooltip).toBe('1-5 star rating\nThis workspace folder already has a rating property.');
	});

	it('never selects a disabled type', () => {
		const chosen: string[] = [];
		const sections = buildAddPropertyMenuOptions(workspace([]), (t) => chosen.push(t));
		for (const o of sections.flatMap((s) => s.options)) o.select();
		expect(chosen).not.toContain('rollup');
		expect(chosen).toContain('formula');
		expect(chosen).toContain('text');
	});

	it('refuses an order that misses a definition', () => {
		expect(() => orderedDefinitions(['text'])).toThrow('Add Property menu order must include every property type.');
		const order = PROPERTY_TYPE_DEFINITIONS.map((d) => d.type);
		order[0] = 'page';
		expect(() => orderedDefinitions(order)).toThrow('Missing Add Property definition for "page".');
	});
});

describe('nextFocusIndex', () => {
	// Two columns of three rows; index 4 is disabled.
	const cell = (col: number, row: number) => ({ left: col * 100, top: row * 20, width: 100, height: 20 });
	const rects = [cell(0, 0), cell(0, 1), cell(0, 2), cell(1, 0), null, cell(1, 2)];
	it.each([
		['down from the top left', 0, 'ArrowDown', 1],
		['right prefers the same row', 1, 'ArrowRight', 3],
		['up skips nothing above', 0, 'ArrowUp', 0],
		['down past a disabled entry', 3, 'ArrowDown', 5],
		['Home', 5, 'Home', 0],
		['End', 0, 'End', 5]
	] as const)('%s', (_, from, key, to) => {
		expect(nextFocusIndex(rects, from, key)).toBe(to);
	});
});
