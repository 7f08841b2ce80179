// Caption lines draw stars, checkboxes, relation targets and Rollup chips, and "…" while metadata loads.
import { describe, expect, it } from 'vitest';
import type { PropertyDef, PropertyValue } from '$lib/workspace/model/workspace-fields';
import { captionTooltip, metadataCaptionLine, propertyCaptionLine } from './caption-line';

const property = (type: string, extra: Partial<PropertyDef> = {}) => ({ id: 'p', name: 'P', type, ...extra }) as PropertyDef;
const ready = (value: PropertyValue | undefined) => ({ value, loading: false });
const context = { cards: true, showFileExtensions: false, plainText: 'as text' };
const done = { id: 'o1', value: 'Done', color: 'green' };

describe('a property caption line', () => {
	it.each([
		{ name: 'rating: stars', type: 'rating', cell: ready({ valueNumber: 3 }), line: { kind: 'stars', rating: 3, text: '3' } },
		{ name: 'rating 0: blank', type: 'rating', cell: ready({ valueNumber: 0 }), line: null },
		{ name: 'boolean set: a ticked box', type: 'boolean', cell: ready({ valueBoolean: true }), line: { kind: 'check', checked: true, text: 'Yes' } },
		{ name: 'boolean false: an empty box', type: 'boolean', cell: ready({ valueBoolean: false }), line: { kind: 'check', checked: false, text: 'No' } },
		{ name: 'boolean unset: blank', type: 'boolean', cell: ready({ valueBoolean: null }), line: null },
		{ name: 'no value: blank', type: 'text', cell: ready(undefined), line: null },
		{ name: 'select on a card: its chip', type: 'select', options: [done], cell: ready({ valueText: 'o1' }), line: { kind: 'chips', options: [done], text: 'Done' } },
		{ name: 'select off cards: its text', type: 'select', options: [done], cards: false, cell: ready({ valueText: 'o1' }), line: { kind: 'text', text: 'as text' } },
		{ name: 'rollup options: chips, also off cards', type: 'rollup', cards: false, cell: ready({ rollupOptions: [done] }), line: { kind: 'chips', options: [done], text: 'Done' } },
		{ name: 'rollup still loading', type: 'rollup', cell: { value: undefined, loading: true }, line: { kind: 'text', text: 'Updating…' } },
		{ name: 'rollup unavailable', type: 'rollup', cell: ready({ rollupUnavailable: true }), line: { kind: 'text', text: 'Unavailable' } },
		{ name: 'rollup blank', type: 'rollup', cell: ready({ rollupValues: [] }), line: null }
	])('$name', ({ type, options, cards, cell, line }) => {
		expect(propertyCaptionLine(property(type, { options }), cell, { ...context, cards: cards ?? true })).toEqual(line);
	});

	it('relation: each target with its icon and name, the names as its tooltip', () => {
		const line = propertyCaptionLine(
			property('relation'),
			ready({ relations: [{ workspacePath: '/w', fileId: 'a', filename: 'Plan.md' }, { workspacePath: '/w', fileId: 'b', filename: 'Docs', isDir: true }] }),
			context
		);
		expect(line).toMatchObject({ kind: 'relation', text: 'Plan, Docs' });
		expect(line?.kind === 'relation' && line.targets.map((t) => [t.name, typeof t.icon])).toEqual([['Plan', 'string'], ['Docs', 'string']]);
		expect(captionTooltip('Links', line)).toBe('Links: Plan, Docs');
	});
});

describe('a metadata caption line', () => {
	it.each([
		{ view: { kind: 'loading' } as const, line: { kind: 'text', text: '…' } },
		{ view: { kind: 'boolean', value: false } as const, line: { kind: 'check', checked: false, text: 'No' } },
		{ view: { kind: 'number', value: null } as const, line: null },
		{ view: { kind: 'none' } as const, line: null }
	])('$view.kind', ({ view, line }) => {
		expect(metadataCaptionLine(view)).toEqual(line);
		expect(captionTooltip('Flash', metadataCaptionLine(view))).toBe(line ? `Flash: ${line.text}` : 'Flash');
	});
});
