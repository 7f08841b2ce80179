import { cleanup, fireEvent, render, screen } from '@testing-library/svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import ConnectToServerModal from './ConnectToServerModal.svelte';

afterEach(cleanup);

const field = (name: string) => screen.getByRole('textbox', { name }) as HTMLInputElement;
const password = () => document.querySelector('input[type="password"]') as HTMLInputElement;

describe('Connect to Server dialog', () => {
	it('starts from the trimmed prefill with an empty password, and sends the password only to connect', async () => {
		const connect = vi.fn(async () => true);
		const onClose = vi.fn();
		render(ConnectToServerModal, { server: '  smb://nas/media ', username: ' ann ', connect, onClose });
		expect(field('Server').value).toBe('smb://nas/media');
		expect(field('Username').value).toBe('ann');
		expect(password().value).toBe('');
		await fireEvent.input(password(), { target: { value: 'pw' } });
		await fireEvent.keyDown(field('Server'), { key: 'Enter' });
		await vi.waitFor(() => expect(onClose).toHaveBeenCalledWith(true));
		expect(connect).toHaveBeenCalledWith({ server: 'smb://nas/media', username: 'ann', password: 'pw' });
	});

	it('has the Server field focused before any frame, so an address typed at once lands in it', async () => {
		const frame = vi.spyOn(window, 'requestAnimationFrame').mockImplementation(() => 0);
		try {
			render(ConnectToServerModal, { connect: async () => true, onClose: () => {} });
			await Promise.resolve();
			expect(document.activeElement).toBe(field('Server'));
		} finally {
			frame.mockRestore();
		}
	});

	it.each([
		['nas', 'Include the share in the server address (e.g. smb://nas.local/media)'],
		['   ', 'Server address is required']
	])('refuses %j with its message and sends nothing', async (server, message) => {
		const connect = vi.fn(async () => true);
		render(ConnectToServerModal, { server, connect, onClose: () => {} });
		await fireEvent.keyDown(field('Server'), { key: 'Enter' });
		expect((await screen.findByRole('alert')).textContent).toBe(message);
		expect(connect).not.toHaveBeenCalled();
		expect((screen.getByRole('button', { name: 'Connect' }) as HTMLButtonElement).disabled).toBe(server.trim() === '');
	});

	it('stays open when the connection fails', async () => {
		const onClose = vi.fn();
		render(ConnectToServerModal, { server: 'nas/media', connect: async () => false, onClose });
		await fireEvent.click(screen.getByRole('button', { name: 'Connect' }));
		await vi.waitFor(() => expect((screen.getByRole('button', { name: 'Connect' }) as HTMLButtonElement).disabled).toBe(false));
		expect(onClose).not.toHaveBeenCalled();
	});
});
