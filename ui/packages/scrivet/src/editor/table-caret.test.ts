import { cleanup, fireEvent, render, waitFor } from '@testing-library/svelte';
import { afterEach, describe, expect, it } from 'vitest';
import ScrivetEditor from './ScrivetEditor.svelte';
import { plainOffsets, setCaretPlainOffset } from './plain-offsets';

afterEach(cleanup);

const NOTE = '| abc | def |\n| --- | --- |\n| 12345 | 67890 |\n| x | y |\n';

// The arrow keys take the same path after measuring lines, which this page cannot do.
describe('moving between table cells', () => {
	it.each([
		['Tab', false, 'Table header column 2', 'Table cell row 1 column 1', 2, 2],
		['Tab', true, 'Table cell row 1 column 1', 'Table header column 2', 4, 3],
		['Enter', false, 'Table cell row 1 column 2', 'Table cell row 2 column 2', 3, 1],
		['Enter', true, 'Table cell row 1 column 1', 'Table header column 1', 2, 2],
	])('%s (shift %s) from %s goes to %s keeping the caret offset %i, clamped to %i', async (key, shiftKey, from, to, at, want) => {
		const { getByRole } = render(ScrivetEditor, { value: NOTE });
		const cell = getByRole('textbox', { name: from });
		cell.focus();
		await fireEvent.focus(cell);
		setCaretPlainOffset(cell, at);
		await fireEvent.keyDown(cell, { key, shiftKey });
		const target = getByRole('textbox', { name: to });
		await waitFor(() => expect(document.activeElement).toBe(target));
		await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
		expect(plainOffsets(target)).toEqual({ start: want, end: want });
	});
});
