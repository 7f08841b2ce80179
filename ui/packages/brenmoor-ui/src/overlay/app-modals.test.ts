import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/svelte';
import { tick } from 'svelte';
import ConflictModal from './app/ConflictModal.svelte';
import QuorexWarningModal from './app/QuorexWarningModal.svelte';
import StandardModal from './app/StandardModal.svelte';
import OperationProgress from './app/OperationProgress.svelte';
import ModalOverlay from './ModalOverlay.svelte';
import { ModalManager } from './modal-manager.svelte';
import SelectInModal from '../testing/SelectInModal.svelte';
import { stubAnimations } from '../testing/animations';
import { textSnippet } from '../testing/snippets';

stubAnimations();
afterEach(() => {
	cleanup();
	vi.restoreAllMocks();
});

const text = (el: Element) => el.textContent!.replace(/\s+/g, ' ').trim();

describe('ConflictModal', () => {
	it('names a single clash and offers the three choices and cancel', async () => {
		const onClose = vi.fn();
		const { container } = render(ConflictModal, { conflicts: ['a.txt'], operation: 'move', onClose });
		expect(text(container.querySelector('.conflict-modal__text')!)).toBe(
			'a.txt already exists in the destination. How would you like to handle this while moving?'
		);
		expect(screen.queryByText('View conflicting files')).toBeNull();
		expect(screen.getByText("Don't move conflicting files")).toBeTruthy();
		await fireEvent.click(screen.getByText('Keep both (auto-rename)'));
		await fireEvent.click(screen.getByRole('button', { name: 'Cancel operation' }));
		expect(onClose.mock.calls).toEqual([['rename'], [null]]);
	});

	it('counts several clashes and lists them on request', async () => {
		const onClose = vi.fn();
		const { container } = render(ConflictModal, { conflicts: ['a', 'b', 'c'], operation: 'copy', onClose });
		expect(text(container.querySelector('.conflict-modal__text')!)).toMatch(/^3 files already exist in the destination\. .* while copying\?$/);
		await fireEvent.click(screen.getByText('View conflicting files'));
		expect([...container.querySelectorAll('.conflict-modal__list li')].map(text)).toEqual(['a', 'b', 'c']);
		await fireEvent.click(screen.getByText('Replace existing files'));
		expect(onClose).toHaveBeenCalledWith('replace');
	});
});

describe('QuorexWarningModal', () => {
	it('goes ahead only through "Move Anyway"', async () => {
		const onClose = vi.fn();
		render(QuorexWarningModal, { onClose });
		expect(screen.getByText('You are about to move protected metadata files')).toBeTruthy();
		await fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
		await fireEvent.click(screen.getByRole('button', { name: 'Move Anyway' }));
		expect(onClose.mock.calls).toEqual([[false], [true]]);
	});
});

describe('StandardModal', () => {
	it('disables both buttons while loading and only confirm with confirmDisabled', async () => {
		const { rerender } = render(StandardModal, { title: 'Edit', loading: true, children: textSnippet('x') });
		expect(screen.getAllByRole('button').map((b) => (b as HTMLButtonElement).disabled)).toEqual([true, true]);
		await rerender({ title: 'Edit', loading: false, confirmDisabled: true, children: textSnippet('x') });
		expect(screen.getByRole('button', { name: 'Cancel' })).toHaveProperty('disabled', false);
		expect(screen.getByRole('button', { name: 'Save' })).toHaveProperty('disabled', true);
	});
});

describe('OperationProgress', () => {
	it('announces itself as busy', () => {
		render(OperationProgress, { message: 'Copying files' });
		const status = screen.getByRole('status');
		expect(status.getAttribute('aria-busy')).toBe('true');
		expect(text(status)).toBe('Copying files Please wait...');
	});
});

describe('a select list inside a modal', () => {
	it('opens inside the modal layer, so the focus trap lets it keep focus', async () => {
		vi.spyOn(Element.prototype, 'getClientRects').mockImplementation(() => [{}] as unknown as DOMRectList);
		const manager = new ModalManager();
		render(ModalOverlay, { manager });
		const result = manager.open<string>(SelectInModal);
		await tick();
		await fireEvent.click(screen.getByRole('button', { name: 'Select...' }));
		await tick();
		const list = screen.getByRole('listbox');
		expect(list.closest('.qrx-modal-layer')).not.toBeNull();
		expect(document.activeElement).toBe(list);
		await fireEvent.keyDown(list, { key: 'ArrowDown' });
		await fireEvent.keyDown(list, { key: 'Enter' });
		await expect(result).resolves.toBe('b');
	});
});
