"""psd-tools as a service for one test program: reads one JSON request a
line from standard input and answers each with one JSON line, so that Python
and psd-tools are loaded once, not once per document.

Requests:
  {"compare": FILE.psd, "reference": REFERENCE.png, "diff": DIFF.png or null,
   "merged": bool}                      what psd_compare.py prints
  {"read": FILE.psd, "pixels": bool, "composite": bool}
                                        what psd_tools_read.py prints
A request that fails is answered with {"error": "..."}.
"""
import json
import os
import sys
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import psd_compare  # noqa: E402
import psd_tools_read  # noqa: E402


def answer(request):
    if "compare" in request:
        return psd_compare.compare(request["compare"], request["reference"], request.get("diff"),
                                   bool(request.get("merged")))
    if "read" in request:
        return psd_tools_read.read(request["read"], bool(request.get("pixels")), bool(request.get("composite")))
    return {"error": "unknown request"}


def main():
    for line in sys.stdin:
        if not line.strip():
            continue
        try:
            result = answer(json.loads(line))
        except Exception:  # the test reports it; the service goes on
            result = {"error": traceback.format_exc()}
        sys.stdout.write(json.dumps(result, ensure_ascii=True) + "\n")
        sys.stdout.flush()


if __name__ == "__main__":
    main()
