// A command sent over the channel on a kept-alive connection; resolves with its time in ms.
import http from 'node:http';

const agent = new http.Agent({ keepAlive: true, maxSockets: Infinity });

export function call(port, cookie, name, args) {
	const body = JSON.stringify(args);
	const started = performance.now();
	return new Promise((resolve, reject) => {
		const req = http.request(
			{
				host: '127.0.0.1',
				port,
				path: `/ipc/${name}`,
				method: 'POST',
				agent,
				headers: { 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(body), Cookie: cookie }
			},
			(res) => {
				res.resume();
				res.on('end', () =>
					res.statusCode === 200 ? resolve(performance.now() - started) : reject(new Error(`${name} answered ${res.statusCode}`))
				);
			}
		);
		req.on('error', reject);
		req.end(body);
	});
}
