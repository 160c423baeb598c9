import { createApi, createEventHub, type Transport } from '../api';

type Request = { cmd?: string; args?: Record<string, unknown>; dialog?: string } & Record<string, unknown>;
type Handler = (request: Request) => unknown;

/**
 * An api over a fake transport. Handlers are keyed by command name, or by
 * "dialog:" and the dialog kind; a thrown error becomes an error reply.
 * Every request is recorded as the native side would receive it.
 */
export function fakeBridge(handlers: Record<string, Handler>) {
  const requests: Request[] = [];
  const transport: Transport = async (text) => {
    const request = JSON.parse(text) as Request;
    requests.push(request);
    const key = request.cmd ?? `dialog:${request.dialog}`;
    const handler = handlers[key];
    if (!handler) return JSON.stringify({ ok: false, error: `Command ${key} not found` });
    try {
      return JSON.stringify({ ok: true, result: (await handler(request)) ?? null });
    } catch (error) {
      return JSON.stringify({ ok: false, error: (error as Error).message });
    }
  };
  const events = createEventHub();
  return {
    api: createApi(transport, events),
    events,
    requests,
    argsOf: (cmd: string) => requests.filter((r) => r.cmd === cmd).map((r) => r.args),
  };
}
