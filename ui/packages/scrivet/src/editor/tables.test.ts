import { cleanup, fireEvent, render, waitFor } from '@testing-library/svelte';
import { afterEach, describe, expect, it } from 'vitest';
import ScrivetEditor from './ScrivetEditor.svelte';
import { tableMoveForKey } from '../block-specs/table/table-keys';

afterEach(cleanup);

const key = (k: string, shiftKey = false, ctrlKey = false) => ({ key: k, shiftKey, ctrlKey, metaKey: false, altKey: false });

describe('tables in the editor', () => {
	it.each([
		[key('Tab'), 'next'],
		[key('Tab', true), 'previous'],
		[key('Enter'), 'down'],
		[key('Enter', true), 'up'],
		[key('ArrowDown'), 'down'],
		[key('ArrowUp'), 'up'],
		[key('Tab', false, true), null],
		[key('a'), null]
	])('key %j moves %s', (k, move) => {
		expect(tableMoveForKey(k)).toBe(move);
	});

	it('labels every cell, draws the alignments and grows by a row and a column', async () => {
		const changes: string[] = [];
		const { getByRole, getAllByRole } = render(ScrivetEditor, { value: '| a | b |\n| --- | ---: |\n| 1 | 2 |\n', onchange: (s: string) => changes.push(s) });
		expect(getAllByRole('textbox').map((t) => t.getAttribute('aria-label'))).toEqual(['Table header column 1', 'Table header column 2', 'Table cell row 1 column 1', 'Table cell row 1 column 2']);
		expect(getByRole('textbox', { name: 'Table cell row 1 column 2' }).closest('td')?.style.textAlign).toBe('right');
		await fireEvent.click(getByRole('button', { name: '+ Row' }));
		await waitFor(() => expect(changes.at(-1)).toBe('| a | b |\n| --- | ---: |\n| 1 | 2 |\n|  |  |\n'));
		await fireEvent.click(getByRole('button', { name: 'Add column' }));
		await waitFor(() => expect(changes.at(-1)).toBe('| a | b |  |\n| --- | ---: | --- |\n| 1 | 2 |  |\n|  |  |  |\n'));
		getByRole('textbox', { name: 'Table cell row 2 column 3' });
	});

	it('is drawn without its add buttons when read-only', () => {
		const { queryByRole } = render(ScrivetEditor, { value: '| a |\n| --- |\n', readonly: true });
		expect(queryByRole('button', { name: '+ Row' })).toBe(null);
		expect(queryByRole('button', { name: 'Add column' })).toBe(null);
	});
});
