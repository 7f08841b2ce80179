import { afterEach, describe, expect, it, vi } from 'vitest';
import { classFor, copyToClipboard, markdownBaseDir, toAssetDirUrl } from './clipboard';
import { configureKitPlatform, resetKitPlatform } from './platform';

afterEach(() => {
	vi.unstubAllGlobals();
	resetKitPlatform();
});

describe('copyToClipboard', () => {
	it('refuses the empty text without touching the clipboard', async () => {
		const writeText = vi.fn();
		vi.stubGlobal('navigator', { clipboard: { writeText } });
		expect(await copyToClipboard('')).toBe(false);
		expect(writeText).not.toHaveBeenCalled();
	});

	it('uses the asynchronous clipboard when it works', async () => {
		const writeText = vi.fn().mockResolvedValue(undefined);
		vi.stubGlobal('navigator', { clipboard: { writeText } });
		expect(await copyToClipboard('hi')).toBe(true);
		expect(writeText).toHaveBeenCalledWith('hi');
	});

	it('falls back to the copy command and cleans up its text area', async () => {
		vi.stubGlobal('navigator', { clipboard: { writeText: vi.fn().mockRejectedValue(new Error('denied')) } });
		const exec = vi.fn().mockReturnValue(true);
		document.execCommand = exec;
		expect(await copyToClipboard('hi')).toBe(true);
		expect(exec).toHaveBeenCalledWith('copy');
		expect(document.querySelector('textarea')).toBeNull();
		exec.mockImplementation(() => {
			throw new Error('no');
		});
		expect(await copyToClipboard('hi')).toBe(false);
	});
});

describe('asset URLs', () => {
	it('gives a folder URL with one trailing slash', () => {
		configureKitPlatform({ convertFileSrc: (p) => `asset://localhost/${encodeURIComponent(p)}` });
		expect(toAssetDirUrl('')).toBe('');
		expect(toAssetDirUrl('C:\\docs')).toBe('asset://localhost/C%3A%5Cdocs/');
		configureKitPlatform({ convertFileSrc: (p) => `http://x/${p}/` });
		expect(toAssetDirUrl('/a')).toBe('http://x//a/');
	});

	it('markdownBaseDir is the parent folder', () => {
		expect(markdownBaseDir('C:\\docs\\a.md')).toBe('C:\\docs');
		expect(markdownBaseDir('')).toBe('');
	});

	it('classFor picks one of two classes', () => {
		expect(classFor(true, 'on', 'off')).toBe('on');
		expect(classFor(0, 'on')).toBe('');
	});
});
