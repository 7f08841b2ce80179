import { describe, expect, it } from 'vitest';
import { isLoopbackHost, reachesOwnAddress } from './own-address';

const own = 'http://127.0.0.1:41234';

describe('reachesOwnAddress', () => {
	it.each([
		'http://127.0.0.1:41234/ipc/x',
		'http://localhost:41234/',
		'http://LOCALHOST.:41234/',
		'http://app.localhost:41234/',
		'http://127.1:41234/',
		'http://127.0.0.2:41234/',
		'http://127.255.255.254:41234/',
		'http://2130706433:41234/',
		'http://0x7f000001:41234/',
		'http://0x7f.0.0.1:41234/',
		'http://0177.0.0.1:41234/',
		'http://017700000001:41234/',
		'http://0.0.0.0:41234/',
		'http://0:41234/',
		'http://[::1]:41234/',
		'http://[0:0:0:0:0:0:0:1]:41234/',
		'http://[::]:41234/',
		'http://[::ffff:127.0.0.1]:41234/',
		'http://[::ffff:7f00:1]:41234/',
		'http://[::ffff:127.9.8.7]:41234/',
		'http://[::127.0.0.1]:41234/',
		'http://[::ffff:0.0.0.0]:41234/',
		'https://127.0.0.1:41234/'
	])('refuses %s', (address) => {
		expect(reachesOwnAddress(new URL(address), own)).toBe(true);
	});

	it.each([
		'http://127.0.0.1:41235/',
		'http://localhost/',
		'http://[::1]:8080/',
		'http://127.0.0.2/',
		'https://example.com:41234/',
		'http://10.0.0.1:41234/',
		'http://[::ffff:10.0.0.1]:41234/',
		'http://[2001:db8::1]:41234/',
		'http://128.0.0.1:41234/'
	])('allows %s', (address) => {
		expect(reachesOwnAddress(new URL(address), own)).toBe(false);
	});

	it('reads a default port as the own port when the program listens there', () => {
		expect(reachesOwnAddress(new URL('http://localhost/'), 'http://127.0.0.1')).toBe(true);
		expect(reachesOwnAddress(new URL('http://localhost:80/'), 'http://127.0.0.1:80')).toBe(true);
	});
});

describe('isLoopbackHost', () => {
	it.each([
		['localhost', true],
		['[::1]', true],
		['[fe80::1]', false],
		['example.localhost.com', false],
		['127.0.0.1.example', false]
	])('%s → %s', (host, expected) => {
		expect(isLoopbackHost(host)).toBe(expected);
	});
});
